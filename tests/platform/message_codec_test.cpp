/*
 * Sends records through EncodeMessage and DecodeMessage and expects the same values back. Damaged
 * payloads must give no record at all: cut short, followed by extra bytes, holding an impossible
 * bool, or announcing more data than they contain. Those payloads are made by changing an encoded
 * record or by writing its first fields with MessageWriter.
 */
#include "platform/remote/message_codec.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/remote/webhost_protocol.h"

namespace platform {
namespace {

using webhost::FileDialogClosed;
using webhost::ShowFileDialog;

ShowFileDialog SampleDialog() {
  ShowFileDialog dialog;
  dialog.dialog = 7;
  // Needs more than 32 bits, so a field cut to 32 bits on the way would show.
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

  webhost::DownloadProgress progress{3, std::numeric_limits<std::int64_t>::min(), -1};
  const auto back = DecodeMessage<webhost::DownloadProgress>(EncodeMessage(progress));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytesReceived, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(back->totalBytes, -1);

  webhost::SetBounds bounds{1, -2, 3, 4, 5, 1.25};
  EXPECT_EQ(DecodeMessage<webhost::SetBounds>(EncodeMessage(bounds))->zoomFactor, 1.25);
}

TEST(MessageCodecTest, EveryShortenedPayloadIsRefused) {
  const std::string payload = EncodeMessage(SampleDialog());
  // Tries each length from 0 up to one byte less than the whole, so no cut point can pass for a
  // complete record.
  for (std::size_t length = 0; length < payload.size(); ++length) {
    EXPECT_FALSE(DecodeMessage<ShowFileDialog>(payload.substr(0, length))) << "length " << length;
  }
}

TEST(MessageCodecTest, TrailingBytesAreRefused) {
  EXPECT_FALSE(DecodeMessage<ShowFileDialog>(EncodeMessage(SampleDialog()) + "x"));
}

TEST(MessageCodecTest, ABoolOtherThanZeroOrOneIsRefused) {
  std::string payload = EncodeMessage(FileDialogClosed{3, true, "/p"});
  // The id takes bytes 0 to 3, so byte 4 is the bool.
  payload[4] = 2;
  EXPECT_FALSE(DecodeMessage<FileDialogClosed>(payload));
}

TEST(MessageCodecTest, CountsAndLengthsBeyondThePayloadAreRefusedWithoutReserving) {
  MessageWriter writer;
  writer(std::uint32_t{1});
  writer(std::uint64_t{0});
  writer(false);
  // Claims over four billion filters with no byte behind the count; decoding has to fail before it
  // makes room for them.
  writer(std::uint32_t{0xFFFFFFFFu});  // filter count
  EXPECT_FALSE(DecodeMessage<ShowFileDialog>(writer.Take()));

  MessageWriter text;
  text(std::uint32_t{1});
  text(std::uint32_t{1000});  // script length
  // The length says 1000, but only the five bytes of "short" follow.
  EXPECT_FALSE(DecodeMessage<webhost::AddStartScript>(text.Take() + "short"));
}

}  // namespace
}  // namespace platform
