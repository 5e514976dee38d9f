// A failure without an errno value of its own carries its words per thread.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "support/Text.h"

namespace zorsd {
namespace {

TEST(ErrorWithText, WordsBelongToTheThreadThatRecordedThem) {
    SetErrorWithText("Нет прав на чтение карты: запрос пароля отменён");
    EXPECT_EQ(errno, ErrorWithText);
    EXPECT_EQ(SystemErrorText(errno), "Нет прав на чтение карты: запрос пароля отменён");
    // Ordinary codes keep their system texts.
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");

    std::string OtherThread = "unset";
    std::thread([&] {
        OtherThread = SystemErrorText(ErrorWithText);
        SetErrorWithText("udisks2 не открыл карту: x");
    }).join();
    EXPECT_EQ(OtherThread, "");
    EXPECT_EQ(SystemErrorText(ErrorWithText), "Нет прав на чтение карты: запрос пароля отменён");

    // A later refusal replaces the words; control characters from a daemon's
    // message never reach a log line raw.
    SetErrorWithText("udisks2 не открыл карту: bad\nline\x1b[31m");
    EXPECT_EQ(SystemErrorText(ErrorWithText), "udisks2 не открыл карту: bad\\x0aline\\x1b[31m");
}

} // namespace
} // namespace zorsd
