#pragma once
// A drag the user has under way. A drag and drop runs an event loop of its
// own, with no box or menu standing, and a tree node's drag lasts from the
// press to the release: work that would close the document under one (a
// reload, the watcher's handling, a postponed close) waits until it ends.

namespace km {

class DragUnderWay {
public:
    DragUnderWay();
    ~DragUnderWay();
    DragUnderWay(const DragUnderWay&) = delete;
    DragUnderWay& operator=(const DragUnderWay&) = delete;

    // Whether any drag is under way.
    static bool Any();
};

}  // namespace km
