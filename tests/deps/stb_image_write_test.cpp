// stb_image_write from libstb: PNGs written to memory carry the right header.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <vector>

namespace {

// Encodes a small flat image to PNG in memory and checks its fixed fields by offset. The encoder
// passes its output to a callback that appends to a vector, from which the tests read 32-bit
// big-endian numbers. Such a read needs four bytes from its offset, so the size is asserted first.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

} // namespace

TEST(StbImageWrite, PngToMemoryHasSignatureAndIhdr)
{
    // Unequal sides, so that swapped width and height would show.
    const int width = 5, height = 3;
    const struct { int components; std::uint8_t colourType; } cases[] = {{3, 2}, {4, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        const std::vector<std::uint8_t> pixels(width * height * c.components, 0x80);
        std::vector<std::uint8_t> png;
        const int ok = stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(context);
                out->insert(out->end(), static_cast<std::uint8_t*>(data),
                            static_cast<std::uint8_t*>(data) + size);
            },
            &png, width, height, c.components, pixels.data(), width * c.components);
        ASSERT_NE(ok, 0);
        // The signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, together 33.
        ASSERT_GT(png.size(), 33u);

        const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8), signature);
        EXPECT_EQ(bigEndian(png, 8), 13u);
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(bigEndian(png, 16), std::uint32_t(width));
        EXPECT_EQ(bigEndian(png, 20), std::uint32_t(height));
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], c.colourType);
        // The closing chunk has no data, so its type sits just before the final 4-byte CRC.
        EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    }
}
