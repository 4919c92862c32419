/*
 * Checks that encoded messages decode to the same field values, and that malformed payloads give
 * an empty result instead of a partly filled message. SampleDialog supplies a record with nested
 * lists, texts, a bool and a 64-bit number, which the tests encode and then cut short, extend or
 * enlarge. Payloads that misstate a count or length are built by hand with MessageWriter, field by
 * field in the record's order. The later tests tie the limit on list counts to the sizes the
 * encoder really writes.
 */
#include "platform/remote/message_codec.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/remote/webhost_protocol.h"
#include "tests/support/allocation_guard.h"

namespace platform {
namespace {

using webhost::FileDialogClosed;
using webhost::ShowFileDialog;

ShowFileDialog SampleDialog() {
  ShowFileDialog dialog;
  dialog.dialog = 7;
  // Needs more than 32 bits, so a window id cut to 32 bits on the way would show.
  dialog.transientFor = 0x1234567890ull;
  dialog.save = true;
  dialog.filters = {{"Audio", {"*.wav", "*.aif"}}, {"All", {"*.*"}}};
  dialog.initialFolder = "/home/u/Music";
  dialog.defaultExtension = "orrinvale";
  return dialog;
}

TEST(MessageCodecTest, RecordsComeBackAsWritten) {
  const auto dialog = DecodeMessage<ShowFileDialog>(EncodeMessage(SampleDialog()));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->dialog, 7u);
  EXPECT_EQ(dialog->transientFor, 0x1234567890ull);
  EXPECT_TRUE(dialog->save);
  ASSERT_EQ(dialog->filters.size(), 2u);
  EXPECT_EQ(dialog->filters[0].patterns, (std::vector<std::string>{"*.wav", "*.aif"}));
  EXPECT_EQ(dialog->filters[1].description, "All");
  EXPECT_EQ(dialog->initialFolder, "/home/u/Music");
  EXPECT_EQ(dialog->defaultExtension, "orrinvale");

  // The lowest 64-bit value and -1 show that the sign survives and that no value in between is
  // treated as an error.
  webhost::DownloadProgress progress{3, std::numeric_limits<std::int64_t>::min(), -1};
  const auto back = DecodeMessage<webhost::DownloadProgress>(EncodeMessage(progress));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytesReceived, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(back->totalBytes, -1);

  // 1.25 is exact in binary, so the zoom can be compared for equality after the round trip.
  webhost::SetBounds bounds{1, -2, 3, 4, 5, 1.25};
  EXPECT_EQ(DecodeMessage<webhost::SetBounds>(EncodeMessage(bounds))->zoomFactor, 1.25);
}

TEST(MessageCodecTest, EveryShortenedPayloadIsRefused) {
  const std::string payload = EncodeMessage(SampleDialog());
  // Stops one byte before the full size, so each tried length is a real cut: inside a number,
  // inside a text, or between two fields.
  for (std::size_t length = 0; length < payload.size(); ++length) {
    EXPECT_FALSE(DecodeMessage<ShowFileDialog>(payload.substr(0, length))) << "length " << length;
  }
}

TEST(MessageCodecTest, TrailingBytesAreRefused) {
  EXPECT_FALSE(DecodeMessage<ShowFileDialog>(EncodeMessage(SampleDialog()) + "x"));
}

TEST(MessageCodecTest, ABoolOtherThanZeroOrOneIsRefused) {
  std::string payload = EncodeMessage(FileDialogClosed{3, true, "/p"});
  // The 4-byte id fills offsets 0 to 3, so offset 4 is the bool; it held 1 and now holds a value
  // the writer never gives a bool.
  payload[4] = 2;
  EXPECT_FALSE(DecodeMessage<FileDialogClosed>(payload));
}

TEST(MessageCodecTest, CountsAndLengthsBeyondThePayloadAreRefusedWithoutReserving) {
  // Follows ShowFileDialog's order up to its list: dialog id, transientFor, save, then the filter
  // count, with nothing behind it.
  MessageWriter writer;
  writer(std::uint32_t{1});
  writer(std::uint64_t{0});
  writer(false);
  writer(std::uint32_t{0xFFFFFFFFu});  // filter count
  EXPECT_FALSE(DecodeMessage<ShowFileDialog>(writer.Take()));

  MessageWriter text;
  text(std::uint32_t{1});
  // Announces 1000 bytes of text where the 5 of "short" follow.
  text(std::uint32_t{1000});  // script length
  EXPECT_FALSE(DecodeMessage<webhost::AddStartScript>(text.Take() + "short"));
}

// A list count is bounded by what the rest can hold at the smallest item (a
// filter: two empty counts, 8 bytes; a pattern: an empty text, 4 bytes), so
// a lying count reserves nothing, whatever the frame's size. Each payload
// has as many bytes left as its count: one byte per item, too few for any.
TEST(MessageCodecTest, AListCountBeyondTheSmallestItemsTheRestHoldsReservesNothing) {
  // 1,048,576 items would need 8 MiB as filters or 4 MiB as patterns, but 1 MiB follows the count.
  constexpr std::uint32_t kCount = 1u << 20;
  MessageWriter filters;
  filters(std::uint32_t{1});
  filters(std::uint64_t{0});
  filters(false);
  filters(kCount);
  const std::string manyFilters = filters.Take() + std::string(kCount, '\0');

  MessageWriter patterns;
  patterns(std::uint32_t{1});
  patterns(std::uint64_t{0});
  patterns(false);
  patterns(std::uint32_t{1});
  patterns(std::string("Audio"));
  patterns(kCount);
  const std::string manyPatterns = patterns.Take() + std::string(kCount, '\0');

  for (const std::string* payload : {&manyFilters, &manyPatterns}) {
    // Starts after both payloads are built, so their own megabytes are not counted. The limit is
    // above zero because the second payload holds one real filter before its false count.
    testsupport::AllocationGuard guard;
    EXPECT_FALSE(DecodeMessage<ShowFileDialog>(*payload));
    EXPECT_LT(guard.BytesAllocated(), 4096);
  }
}

TEST(MessageCodecTest, ListsOfTheSmallestItemsComeBackWhole) {
  ShowFileDialog dialog = SampleDialog();
  dialog.filters.assign(1000, webhost::FileFilterRecord{});
  // The patterns take 4 bytes each, 4000 in all, with little behind them. A minimum overstated at
  // 8 would ask for 8000 and refuse this valid list.
  dialog.filters.back().patterns.assign(1000, std::string());
  const auto back = DecodeMessage<ShowFileDialog>(EncodeMessage(dialog));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->filters.size(), 1000u);
  EXPECT_EQ(back->filters.back().patterns.size(), 1000u);
  EXPECT_EQ(back->defaultExtension, "orrinvale");
}

// The bound is only as good as its agreement with what the writer writes.
TEST(MessageCodecTest, TheSmallestEncodingIsWhatTheWriterWritesForEmptyTextsAndLists) {
  // Too large a minimum would refuse valid lists; too small a one would let a false count reserve
  // more than the payload can fill.
  EXPECT_EQ(MinimumEncodedBytes<webhost::FileFilterRecord>(), EncodeMessage(webhost::FileFilterRecord{}).size());
  EXPECT_EQ(MinimumEncodedBytes<ShowFileDialog>(), EncodeMessage(ShowFileDialog{}).size());
  EXPECT_EQ(MinimumEncodedBytes<webhost::SetBounds>(), EncodeMessage(webhost::SetBounds{}).size());
  EXPECT_EQ(MinimumEncodedBytes<webhost::DownloadEnded>(), EncodeMessage(webhost::DownloadEnded{}).size());
}

}  // namespace
}  // namespace platform
