/*
 * Counts live DragUnderWay objects in one atomic counter; Any holds while one exists.
 */
#include "core/DragUnderWay.h"

#include <atomic>

namespace km {

namespace {
std::atomic<int> g_drags{0};
}  // namespace

DragUnderWay::DragUnderWay() {
    ++g_drags;
}

DragUnderWay::~DragUnderWay() {
    --g_drags;
}

bool DragUnderWay::Any() {
    return g_drags.load() > 0;
}

}  // namespace km
