// SPDX-License-Identifier: GPL-3.0-or-later
// Any process of the user may connect to the running program's single-instance socket and
// send any bytes, in pieces of any size. Input: byte 0 sets the size of the pieces, the rest
// is what the connection sends. However the bytes are cut, the program reads the same
// message as from all of them at once, and a focus report it takes encodes back to itself
// when its texts fit.
#include "../FuzzCheck.h"
#include "session/FocusReport.h"
#include "session/InstanceMessage.h"

#include <cstdlib>
#include <span>

using namespace vexlo::session;

namespace {

using vexlo::fuzz::Check;

bool Same(const InstanceMessage& a, const InstanceMessage& b)
{
    return a.state == b.state && a.message == b.message && a.tag == b.tag && a.focus == b.focus;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const uint8_t> sent(data + 1, size - 1);
    const InstanceMessage whole = ReadInstanceMessage(sent);

    // The program reads again after each piece and stops at the first answer.
    const size_t piece = size_t(data[0]) + 1;
    InstanceMessage read;
    for (size_t received = std::min(piece, sent.size());;
         received = std::min(received + piece, sent.size())) {
        read = ReadInstanceMessage(sent.first(received));
        if (read.state != InstanceMessage::State::Incomplete || received == sent.size())
            break;
    }
    Check(Same(read, whole));

    if (whole.state == InstanceMessage::State::Message && whole.focus) {
        Check(whole.message == kFocusReportMessage);
        const FocusedWindow& window = *whole.focus;
        const size_t perText = kMaxFocusReportBytes / 3 - 1; // what one text keeps when encoded
        if (window.appId.size() > perText || window.title.size() > perText
            || window.executable.size() > perText)
            return 0;
        const InstanceMessage again = ReadInstanceMessage(EncodeFocusReport(*whole.focus));
        Check(again.state == InstanceMessage::State::Message && again.focus == whole.focus);
    }
    return 0;
}
