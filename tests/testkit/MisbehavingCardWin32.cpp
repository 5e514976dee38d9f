// Windows has neither FUSE nor loop devices: the misbehaving card is never
// there, and the tests that need it are Linux tests.
#include "tests/testkit/MisbehavingCard.h"

namespace zorsd::testkit {

TMisbehavingCard::TMisbehavingCard(const std::string& ImagePath) { Start(ImagePath); }
TMisbehavingCard::~TMisbehavingCard() = default;
void TMisbehavingCard::Start(const std::string&) { FMissing = "no FUSE and no loop devices on Windows"; }
bool TMisbehavingCard::Command(const std::string&) { return false; }
bool TMisbehavingCard::Status(int64_t&, int64_t&) const { return false; }
bool TMisbehavingCard::MediumChanged() { return false; }
bool TMisbehavingCard::SetDelayMs(int) { return false; }
bool TMisbehavingCard::FailSectors(uint64_t, uint64_t) { return false; }
bool TMisbehavingCard::Heal() { return false; }
bool TMisbehavingCard::SwapTo(const std::string&) { return false; }
bool TMisbehavingCard::Pull() { return false; }
bool TMisbehavingCard::ReattachTo(const std::string&) { return false; }
bool TMisbehavingCard::Hold() { return false; }
bool TMisbehavingCard::Release() { return false; }
bool TMisbehavingCard::WaitForHeldRead() { return false; }
int64_t TMisbehavingCard::Reads() const { return -1; }
int64_t TMisbehavingCard::HeldReads() const { return -1; }

} // namespace zorsd::testkit
