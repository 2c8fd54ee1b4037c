#pragma once
// The status bar names the long work while it runs; its end takes away
// only its own word.

#include <string>
#include <utility>

#include "shell/document/DocumentHost.h"

namespace km {

class BusyMessage {
public:
    explicit BusyMessage(std::u16string text) : host_(DocumentHost::Instance()), text_(std::move(text)) {
        if (host_)
            host_->ShowBusyMessage(text_);
    }
    ~BusyMessage() {
        if (host_)
            host_->EndBusyMessage(text_);
    }
    BusyMessage(const BusyMessage&) = delete;
    BusyMessage& operator=(const BusyMessage&) = delete;

private:
    DocumentHost* host_;
    std::u16string text_;
};

}  // namespace km
