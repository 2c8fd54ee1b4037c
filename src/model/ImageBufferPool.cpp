#include "model/ImageBufferPool.h"

#include <new>
#include <utility>

#include "platform/MemoryPages.h"

namespace km {

ImageBufferPool::ImageBufferPool() : spare_(std::make_shared<Spare>()) {}

std::shared_ptr<std::vector<uint8_t>> ImageBufferPool::Share(std::vector<uint8_t>&& image) {
    auto* held = new std::vector<uint8_t>(std::move(image));
    return std::shared_ptr<std::vector<uint8_t>>(held, [spare = spare_](std::vector<uint8_t>* buffer) {
        {
            // The larger of the two stays; the other is freed below, outside the lock.
            std::lock_guard<std::mutex> lock(spare->mutex);
            if (spare->wanted && buffer->capacity() > spare->buffer.capacity())
                spare->buffer.swap(*buffer);
        }
        delete buffer;
    });
}

void ImageBufferPool::Refill(std::vector<uint8_t>& buffer, size_t size) {
    if (buffer.capacity() >= size)
        return;
    std::vector<uint8_t> smaller;
    {
        std::lock_guard<std::mutex> lock(spare_->mutex);
        if (spare_->buffer.capacity() > buffer.capacity()) {
            buffer.swap(spare_->buffer);
            smaller.swap(spare_->buffer);
        }
    }
    buffer.clear();
    // Images of one object differ by a few bytes from step to step: room to
    // spare keeps a buffer that grows from being replaced at every step.
    if (buffer.capacity() < size) {
        try {
            buffer.reserve(size + size / 8);
            PreparePagesForWriting(buffer.data(), buffer.capacity());
        } catch (const std::bad_alloc&) {
            // Only room ahead: the write that needs it reports the lack.
        }
    }
}

void ImageBufferPool::WantSpare(bool wanted) {
    std::vector<uint8_t> surplus;  // freed outside the lock
    std::lock_guard<std::mutex> lock(spare_->mutex);
    spare_->wanted = wanted;
    if (!wanted)
        surplus.swap(spare_->buffer);
}

size_t ImageBufferPool::SpareCapacity() const {
    std::lock_guard<std::mutex> lock(spare_->mutex);
    return spare_->buffer.capacity();
}

}  // namespace km
