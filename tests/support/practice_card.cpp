#include "tests/support/practice_card.h"

#include <cstdlib>

#include "tests/support/temp_home.h"

namespace test {
namespace {

// The PC/SC client reads the socket's name once, so the folder is one for the whole process.
const std::filesystem::path& socketFolder() {
    static const TempFolder folder;
    return folder.path();
}

}  // namespace

PracticeCard::PracticeCard(Reader reader)
    : reader_("practice.card_reader", socketFolder(),
              reader == Reader::None ? std::vector<std::string>{"no_reader"}
                                     : std::vector<std::string>{}) {
    setenv("PCSCLITE_CSOCK_NAME", (socketFolder() / "pcscd.comm").c_str(), 1);
    reader_.readLine();
}

std::string PracticeCard::command(const std::string& line) {
    reader_.writeLine(line);
    return reader_.readLine();
}

}  // namespace test
