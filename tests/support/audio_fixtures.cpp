/*
 * Builds complete audio-file images in memory, field by field. WAV, Ogg and AIFF fields go through
 * the two Append helpers, while FLAC and MP3, whose fields are not whole bytes, go through the bit
 * writer. Buffers are filled in stream order because each FLAC checksum covers the bytes appended
 * before it; the Ogg checksum is patched in after its page is complete. AIFF images are composed
 * from the inside out: a payload goes into Chunk, and the finished chunks go into MakeForm. The
 * functions share no state, and each builder returns a buffer of its own.
 */
#include "tests/support/audio_fixtures.h"

#include <bit>
#include <cmath>

namespace testsupport {

namespace {

// MSB-first bit writer for the FLAC and MP3 streams.
class BitWriter {
 public:
  // Writes the low `count` bits of `value`, highest first; `count` may be at most 32. A zero byte
  // is opened when the previous one is full, so a stream that ends inside a byte is padded with
  // zero bits. On an empty writer, Put(0b101, 3) leaves the byte 0xA0.
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= ((value >> i) & 1u) << (7 - used_ % 8);
      ++used_;
    }
  }
  // Resizing through this reference does not move used_, so no Put may follow a resize.
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
  // Bits written so far; used_ % 8 is the position of the next bit within the last byte.
  size_t used_ = 0;
};

// Takes exactly four characters, so shorter ids need their trailing blank, as in "fmt ".
void AppendId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

Bytes MakeWav(uint16_t formatTag, uint16_t bitsPerSample, const Bytes& sampleBytes,
              uint16_t channels, uint32_t sampleRate) {
  // Bytes per frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4.
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  Bytes b;
  AppendId(b, "RIFF");
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the data
  // header make 36.
  AppendLittleEndian(b, 36 + sampleBytes.size(), 4);
  AppendId(b, "WAVE");
  AppendId(b, "fmt ");
  AppendLittleEndian(b, 16, 4);
  AppendLittleEndian(b, formatTag, 2);
  AppendLittleEndian(b, channels, 2);
  AppendLittleEndian(b, sampleRate, 4);
  AppendLittleEndian(b, uint64_t{sampleRate} * blockAlign, 4);
  AppendLittleEndian(b, blockAlign, 2);
  AppendLittleEndian(b, bitsPerSample, 2);
  AppendId(b, "data");
  AppendLittleEndian(b, sampleBytes.size(), 4);
  // Both callers pass samples of 2 or 4 bytes, so the data size is even and needs no RIFF pad
  // byte.
  b.insert(b.end(), sampleBytes.begin(), sampleBytes.end());
  return b;
}

// Bitwise CRC with polynomial 0x07, starting from 0, for the FLAC frame header. The single byte
// 0x01 is shifted up to 0x80 in seven steps, and the eighth step turns it into 0x07.
uint8_t Crc8(const uint8_t* p, size_t n) {
  uint8_t crc = 0;
  while (n--) {
    crc ^= *p++;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// The same scheme with 16 bits and polynomial 0x8005, for the whole FLAC frame. Each byte enters
// at the top of the register.
uint16_t Crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  while (n--) {
    crc ^= static_cast<uint16_t>(*p++ << 8);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// The STREAMINFO metadata block with its header.
Bytes FlacStreamInfo(uint32_t frames, uint16_t channels, uint32_t sampleRate, bool lastBlock) {
  BitWriter info;
  info.Put(lastBlock ? 0x80 : 0x00, 8);  // STREAMINFO
  info.Put(34, 24);
  info.Put(frames, 16);  // min and max block size
  info.Put(frames, 16);
  info.Put(0, 24);  // frame sizes unknown
  info.Put(0, 24);
  info.Put(sampleRate, 20);
  // Three bits hold channels - 1, hence the range of 1 to 8 channels.
  info.Put(channels - 1u, 3);
  info.Put(16 - 1, 5);
  info.Put(0, 4);  // total samples, 36 bits
  info.Put(frames, 32);
  for (int i = 0; i < 4; ++i) info.Put(0, 32);  // no MD5
  return info.bytes();
}

// One frame of VERBATIM subframes, its rate taken from STREAMINFO.
Bytes FlacFrame(const std::vector<int16_t>& interleaved, uint16_t channels) {
  const uint32_t frames = static_cast<uint32_t>(interleaved.size() / channels);
  BitWriter frame;
  frame.Put(0x3FFE, 14);  // sync
  frame.Put(0, 2);        // reserved, fixed block size
  frame.Put(0b0111, 4);   // block size - 1 follows in 16 bits
  frame.Put(0b0000, 4);   // sample rate from STREAMINFO
  frame.Put(channels - 1u, 4);  // independent channels
  frame.Put(0b100, 3);    // 16 bits per sample
  frame.Put(0, 1);
  frame.Put(0, 8);  // frame number 0
  // Stored less one, so at least one frame is needed: 300 frames are written as 299.
  frame.Put(frames - 1, 16);
  // The argument is computed before Put appends, when the buffer holds just the 7 header bytes (56
  // bits). Moving this line would change what the CRC-8 covers.
  frame.Put(Crc8(frame.bytes().data(), frame.bytes().size()), 8);
  // FLAC stores one channel after the other, so the interleaved input is read with a stride of
  // `channels`.
  for (uint32_t c = 0; c < channels; ++c) {
    frame.Put(0b00000010, 8);  // VERBATIM, no wasted bits
    for (uint32_t f = 0; f < frames; ++f)
      frame.Put(static_cast<uint16_t>(interleaved[f * channels + c]), 16);
  }
  // Covers all bytes so far, the CRC-8 included. Headers and samples are whole bytes, so no
  // padding is needed before it.
  frame.Put(Crc16(frame.bytes().data(), frame.bytes().size()), 16);
  return frame.bytes();
}

// CRC-32 of Ogg pages: polynomial 0x04C11DB7, MSB first, no inversion.
uint32_t OggCrc(const Bytes& page) {
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= uint32_t{byte} << 24;
    for (int i = 0; i < 8; ++i) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// One Ogg page holding one whole packet (under 65025 bytes).
Bytes OggPage(uint8_t headerType, uint64_t granule, uint32_t sequence, const Bytes& packet) {
  Bytes page{'O', 'g', 'g', 'S', 0, headerType};
  AppendLittleEndian(page, granule, 8);
  AppendLittleEndian(page, 0x0F1AC, 4);  // stream serial number
  AppendLittleEndian(page, sequence, 4);
  AppendLittleEndian(page, 0, 4);  // CRC, filled in below
  // A segment shorter than 255 ends the packet, so a packet of 510 bytes needs the table 255, 255,
  // 0. A packet of 65025 bytes would need 256 entries, more than the count byte can hold.
  const size_t fullSegments = packet.size() / 255;
  page.push_back(static_cast<uint8_t>(fullSegments + 1));
  page.insert(page.end(), fullSegments, 255);
  page.push_back(static_cast<uint8_t>(packet.size() % 255));
  page.insert(page.end(), packet.begin(), packet.end());
  // The CRC is taken over the page with its own field still zero, then stored little-endian at
  // offset 22, after 4 + 1 + 1 + 8 + 4 + 4 bytes.
  const uint32_t crc = OggCrc(page);
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return page;
}

}  // namespace

// Writes the low `byteCount` bytes, at most 8, and drops higher ones: 0x1234 in 4 bytes gives 00
// 00 12 34.
void AppendBigEndian(Bytes& b, uint64_t value, int byteCount) {
  for (int i = byteCount - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendLittleEndian(Bytes& b, uint64_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes MakeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate) {
  Bytes samples;
  for (int16_t s : interleaved) AppendLittleEndian(samples, static_cast<uint16_t>(s), 2);
  return MakeWav(1, 16, samples, channels, sampleRate);
}

Bytes MakeWavFloat(const std::vector<float>& interleaved, uint16_t channels, uint32_t sampleRate) {
  Bytes samples;
  // The bit pattern is copied unchanged, so NaN and infinities reach the file as they are.
  for (float s : interleaved) AppendLittleEndian(samples, std::bit_cast<uint32_t>(s), 4);
  return MakeWav(3, 32, samples, channels, sampleRate);
}

Bytes MakeFlac16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate) {
  const uint32_t frames = static_cast<uint32_t>(interleaved.size() / channels);
  Bytes b{'f', 'L', 'a', 'C'};
  const Bytes info = FlacStreamInfo(frames, channels, sampleRate, true);
  const Bytes frame = FlacFrame(interleaved, channels);
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

Bytes MakeOggFlac16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate) {
  const uint32_t frames = static_cast<uint32_t>(interleaved.size() / channels);
  // Mapping version 1.0 and one more header packet, the VORBIS_COMMENT block
  // that the mapping asks for (no vendor text, no comments), marked last.
  Bytes mapping{0x7F, 'F', 'L', 'A', 'C', 1, 0, 0, 1, 'f', 'L', 'a', 'C'};
  // Not marked last, because the comment block follows in the next packet.
  const Bytes info = FlacStreamInfo(frames, channels, sampleRate, false);
  mapping.insert(mapping.end(), info.begin(), info.end());
  const Bytes comment{0x84, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes b = OggPage(0x02, 0, 0, mapping);  // first page of the stream
  // Pages are numbered 0, 1, 2. The header pages carry granule position 0 and the audio page the
  // number of frames it completes.
  for (const Bytes& page : {OggPage(0x00, 0, 1, comment),
                            OggPage(0x04, frames, 2, FlacFrame(interleaved, channels))})  // last page
    b.insert(b.end(), page.begin(), page.end());
  return b;
}

Bytes MakeMp3Tone() {
  Bytes b;
  for (int n = 0; n < kMp3ToneMpegFrames; ++n) {
    BitWriter f;
    f.Put(0xFFFB90C0u, 32);  // sync, MPEG-1, Layer III, no CRC, 128 kbit/s, 44.1 kHz, mono
    f.Put(0, 9);             // main_data_begin: no reservoir
    f.Put(0, 5 + 4);         // private bits, scfsi
    const int pairs = kMp3ToneLine / 2 + 1;
    const int huffmanBits = (pairs - 1) + 3;  // "1" per zero pair, then "01" and a sign
    for (int gr = 0; gr < 2; ++gr) {
      f.Put(huffmanBits, 12);  // part2_3_length: no scale factors
      f.Put(pairs, 9);         // big_values
      f.Put(210 - 12, 8);      // global_gain: 2^-3
      f.Put(0, 4);             // scalefac_compress
      f.Put(0, 1);             // long blocks
      // All three regions use table 1, so the zero region counts below do not affect decoding.
      f.Put(1, 5);             // table_select x3
      f.Put(1, 5);
      f.Put(1, 5);
      f.Put(0, 4 + 3 + 3);  // region counts, preflag, scalefac_scale, count1 table
    }
    // The main data of both granules follows the complete side information, hence a second loop.
    // Each granule takes 13 + 3 = 16 bits, as part2_3_length states.
    for (int gr = 0; gr < 2; ++gr) {
      for (int p = 0; p < pairs - 1; ++p) f.Put(1, 1);  // (0, 0)
      f.Put(0b010, 3);                                  // (1, 0), positive
    }
    Bytes& bytes = f.bytes();
    // Header, side information and main data fill 4 + 17 + 4 = 25 bytes; zeros fill the frame so
    // that the next sync word falls where the bit rate puts it.
    bytes.resize(417, 0);  // 144 * 128000 / 44100, no padding
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  return b;
}

// The size field leaves out the pad byte, but MakeForm counts it in the form size. A 3-byte
// payload gives size 3 and 12 bytes in all.
Bytes Chunk(const char* id, const Bytes& payload) {
  Bytes b;
  AppendId(b, id);
  AppendBigEndian(b, payload.size(), 4);
  b.insert(b.end(), payload.begin(), payload.end());
  if (payload.size() % 2) b.push_back(0);
  return b;
}

Bytes MakeForm(const char* formType, const std::vector<Bytes>& chunks) {
  Bytes body;
  AppendId(body, formType);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  AppendId(b, "FORM");
  AppendBigEndian(b, body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes ExtendedRate(double rate) {
  int exponent = 0;
  // The fraction lies in [0.5, 1), so scaling by 2^64 sets the top mantissa bit and still fits 64
  // bits. The bias is 16382, one under the format's 16383, because the format's mantissa starts at
  // 1. For 44100 the exponent is 16, giving 0x400E and a mantissa starting with 0xAC44.
  const double fraction = std::frexp(rate, &exponent);  // rate = fraction * 2^exponent
  Bytes b;
  AppendBigEndian(b, static_cast<uint64_t>(exponent + 16382), 2);
  AppendBigEndian(b, static_cast<uint64_t>(std::ldexp(fraction, 64)), 8);
  return b;
}

Bytes CommPayload(uint16_t channels, uint32_t frameCount, uint16_t bitsPerSample,
                  const Bytes& extendedRate, const char* compressionType) {
  Bytes b;
  AppendBigEndian(b, channels, 2);
  AppendBigEndian(b, frameCount, 4);
  AppendBigEndian(b, bitsPerSample, 2);
  b.insert(b.end(), extendedRate.begin(), extendedRate.end());
  if (compressionType != nullptr) AppendId(b, compressionType);
  return b;
}

Bytes SsndPayload(const Bytes& sampleBytes, uint32_t offset) {
  Bytes b;
  AppendBigEndian(b, offset, 4);
  AppendBigEndian(b, 0, 4);
  // The filler is not zero, so a reader that ignores the offset gets wrong samples instead of
  // silence.
  b.insert(b.end(), offset, 0xEE);
  b.insert(b.end(), sampleBytes.begin(), sampleBytes.end());
  return b;
}

Bytes Samples16(const std::vector<int16_t>& values) {
  Bytes b;
  for (int16_t v : values) AppendBigEndian(b, static_cast<uint16_t>(v), 2);
  return b;
}

Bytes MonoAiff16(const std::vector<int16_t>& values, const Bytes& extendedRate) {
  return MakeForm("AIFF", {Chunk("COMM", CommPayload(1, 0, 16, extendedRate)),
                           Chunk("SSND", SsndPayload(Samples16(values)))});
}

}  // namespace testsupport
