// A device program for the tests that need a second process. Its command line is a verb and
// its words:
//   fatal <where> <message...>   reports a broken invariant through fatal_error
//   send <code>                  writes one code to the lock queue; exit code 0 when it was taken
#include <string>

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "foundation/message_queue.h"
#include "platform/utf8.h"

namespace {

// The first word of text; text keeps the rest after one blank.
std::u16string take_word(std::u16string& text) {
    const std::size_t blank = text.find(u' ');
    const std::u16string word = text.substr(0, blank);
    text = blank == std::u16string::npos ? std::u16string() : text.substr(blank + 1);
    return word;
}

}  // namespace

int main(int argc, char** argv) {
    std::u16string line = argc > 1 ? from_utf8(argv[1]) : std::u16string();
    const std::u16string verb = take_word(line);
    log() << "child started\n";
    if (verb == u"fatal") {
        const std::u16string where = take_word(line);
        fatal_error(where, line);
    }
    if (verb == u"send") {
        int code = 0;
        WriteQueue queue(LOCK_QUEUE_NAME);
        const bool sent = to_int(line, code) && queue.create() && queue.write_message(static_cast<BYTE>(code));
        return sent ? 0 : 1;
    }
    return 2;
}
