#pragma once
// A message-box double: records every box and answers from a script (default: the
// first button). Installs itself on construction and restores the real boxes after.
#include "platform/messagebox.h"

#include <QString>
#include <deque>
#include <vector>

namespace testing_helpers {

class MessageBoxRecorder : public platform::MessageBoxSeam {
public:
    struct Box {
        QString caption;
        QString text;
        platform::MbButtons buttons;
        platform::MbIcon icon;
    };

    MessageBoxRecorder() { platform::SetMessageBoxes(this); }
    ~MessageBoxRecorder() override { platform::SetMessageBoxes(nullptr); }

    // The answers of the next boxes, in order.
    void Answer(platform::MbAnswer a) { answers_.push_back(a); }

    platform::MbAnswer Show(QWidget*, const QString& caption, const QString& text,
                            platform::MbButtons buttons, platform::MbIcon icon) override {
        boxes.push_back({caption, text, buttons, icon});
        if (!answers_.empty()) {
            auto a = answers_.front();
            answers_.pop_front();
            return a;
        }
        return buttons == platform::MbButtons::YesNo || buttons == platform::MbButtons::YesNoCancel ||
                       buttons == platform::MbButtons::AllowBlock
                   ? platform::MbAnswer::Yes
                   : platform::MbAnswer::Ok;
    }

    std::vector<Box> boxes;

private:
    std::deque<platform::MbAnswer> answers_;
};

} // namespace testing_helpers
