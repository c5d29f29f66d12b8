// The timers' schedule: absolute due times, start order, dropped ticks.
#include <gtest/gtest.h>

#include "runtime/timers.h"

namespace ms {
namespace {

TEST(Timers, SameDueTimeFiresTheOneStartedFirst) {
  TimerBank bank(10);
  bank.Set(TimerId::Timer2, 1, 0);
  bank.Set(TimerId::Timer1, 1, 0);
  bank.Set(TimerId::Timer2, 1, 5);  // already running: keeps its due time and its place
  EXPECT_EQ(bank.Due(TimerId::Timer2), 10);
  EXPECT_EQ(bank.Next(), TimerId::Timer2);
  bank.Fired(TimerId::Timer2, 10);
  EXPECT_EQ(bank.Next(), TimerId::Timer1);
  bank.Set(TimerId::Timer1, 0, 10);
  EXPECT_EQ(bank.Next(), TimerId::Timer2);
  EXPECT_EQ(bank.Due(TimerId::Timer2), 20);
  bank.Set(TimerId::Timer2, 0, 10);
  EXPECT_FALSE(bank.Next().has_value());
}

TEST(Timers, LateTicksAreSkippedNotCaughtUp) {
  TimerBank bank(10);
  bank.Set(TimerId::Timer1, 1, 0);
  bank.Fired(TimerId::Timer1, 35);  // due at 10, fired 25 late
  EXPECT_EQ(bank.Due(TimerId::Timer1), 40);
}

TEST(Timers, TicksFallingDueWhileAHandlerRunsAreDropped) {
  TimerBank bank(10);
  bank.Set(TimerId::Timer1, 1, 0);   // due 10
  bank.Set(TimerId::Timer3, 1, 13);  // due 23, started inside the handler
  bank.DropDuring(12, 55);           // a message box from 12 to 55
  EXPECT_EQ(bank.Due(TimerId::Timer1), 10);  // was already due before the handler began
  EXPECT_EQ(bank.Due(TimerId::Timer3), 63);  // keeps its phase
}

}  // namespace
}  // namespace ms
