/*
 * Checks the ledger through UploadReservation, whose destructor returns the bytes at the end of
 * each scope.
 */
#include "storage/uploads_in_flight.hpp"

#include <gtest/gtest.h>

namespace norvane::server::storage {
namespace {

TEST(UploadsInFlight, EachSenderHasItsOwnLimitAndGetsItBackWhenUploadsEnd) {
  UploadsInFlight ledger(100);
  {
    const UploadReservation first(ledger, "address a", 60);
    const UploadReservation second(ledger, "address a", 60);
    const UploadReservation other(ledger, "user b", 100);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(other);
    // The temporary fills "address a" to exactly 100 and is released at the end of this statement.
    EXPECT_TRUE(UploadReservation(ledger, "address a", 40));
  }
  EXPECT_TRUE(UploadReservation(ledger, "address a", 100));
  EXPECT_FALSE(UploadReservation(ledger, "address a", 101));
}

}  // namespace
}  // namespace norvane::server::storage
