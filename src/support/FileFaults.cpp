#include "support/FileFaults.h"

#include "support/SystemError.h"

namespace vorlane {

void FileFaults::FailNthWrite(int nth) {
    counted_ = 0;
    failing_ = nth;
}

int FileFaults::WritesCounted() const {
    return counted_;
}

bool FileFaults::WriteFails() {
    const int count = ++counted_;
    const int failing = failing_.load();
    if (failing > 0 && count == failing) {
        NoteSystemError(NoSpaceError().code);
        return true;
    }
    return false;
}

} // namespace vorlane
