#include "model/binary/BinaryFormatLoss.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ResourceList.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/WorkTypeList.h"
#include "model/binary/BinaryProjectFormat.h"
#include "platform/CodePage.h"

namespace km {

namespace {

bool PlainAscii(std::string_view text) {
    for (const char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

size_t CodePoints(std::u16string_view text) {
    size_t count = 0;
    for (const char16_t c : text)
        if (c < 0xDC00 || c > 0xDFFF)
            ++count;
    return count;
}

// What a text loses from its first zero character on: that zero, every
// character after it, and each further zero (where the conversions stop).
size_t CharactersFromZero(std::string_view rest) {
    size_t count = 0;
    while (!rest.empty()) {
        rest.remove_prefix(1);
        const size_t next = rest.find('\0');
        count += 1 + CodePoints(Utf8ToWide(rest.substr(0, next)));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    }
    return count;
}

}  // namespace

size_t CharactersBeyondBinaryForm(const std::string& text) {
    if (PlainAscii(text))
        return 0;
    // The form's texts end at a zero character; the conversions stop there.
    const size_t zero = text.find('\0');
    const std::string_view beforeZero = std::string_view(text).substr(0, zero);
    const size_t cut =
        zero == std::string::npos ? 0 : CharactersFromZero(std::string_view(text).substr(zero));
    // Bytes that are no UTF-8 come back as U+FFFD, which the code page lacks
    // unless it is a Unicode one.
    return cut + CharactersLackingInCodePage(Utf8ToWide(beforeZero));
}

BinaryFormatLoss FindBinaryFormatLoss(const Project& project) {
    BinaryFormatLoss loss;
    const WorkTypeList predefined;
    for (const auto& [id, type] : project.workTypes->types) {
        WorkType kept;
        if (!WorkTypeList::IsPredefinedId(id) ||
            (predefined.GetById(id, kept) && kept.trackable != type.trackable))
            loss.workTypes.Add(type.name);
    }
    const auto text = [&loss](const std::string& value) {
        if (const size_t lost = CharactersBeyondBinaryForm(value)) {
            loss.characters += lost;
            loss.texts.Add(value);
        }
    };
    text(project.name);
    text(project.serverDocumentName);
    for (const std::string& login : project.user)
        text(login);
    for (const auto& iteration : project.iterations) {
        text(iteration->name);
        for (const auto& story : iteration->stories) {
            text(story->shortName);
            text(story->name);
            text(story->description);
            for (const auto& task : story->tasks) {
                if (task->workType != WorkTypeList::kCodingId && task->workType != WorkTypeList::kTestingId)
                    loss.tasks.Add(task->name);
                text(task->name);
                text(task->description);
                for (const std::string& name : task->assignedTo)
                    text(name);
            }
        }
        for (const auto& resource : iteration->resources->resources) {
            // The writer makes it Coding (a number the project does not
            // name stays as it was read).
            if (!WorkTypeList::IsPredefinedId(resource->type) &&
                project.workTypes->types.count(resource->type))
                loss.resources.Add(resource->name);
            text(resource->name);
            text(resource->encryptedRate);
        }
    }
    for (const std::string& address : project.email)
        loss.emails.Add(address);
    return loss;
}

bool ReadBackBinaryForm(Project& project, Project& out) {
    std::vector<uint8_t> bytes;
    if (!WriteBinaryProject(project, bytes) || !ReadBinaryProject(out, bytes).ok)
        return false;
    NormaliseDayRecords(out, false);
    out.MarkAllSynchronized();
    out.isNew = false;
    return true;
}

}  // namespace km
