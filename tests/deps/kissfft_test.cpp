// kissfft (float build): a bin-centred sine lands in its two bins, and the
// inverse flag flips the sign of the exponent.
#include <gtest/gtest.h>

#include <kiss_fft.h>

#include <cmath>
#include <vector>

TEST(KissFft, BinCentredSineGivesTwoPeaksWithTheTransformsSign)
{
    const int n = 1024, bin = 37;
    std::vector<kiss_fft_cpx> in(n), out(n);
    for (int i = 0; i < n; ++i)
        in[i] = {static_cast<float>(std::sin(2 * M_PI * bin * i / n)), 0.f};

    // sin = (e^{+jw} - e^{-jw}) / 2j: e^{-j...} (forward) gives -j n/2 at the bin.
    const struct { int inverse; float imagAtBin; } cases[] = {{0, -n / 2.f}, {1, n / 2.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inverse);
        kiss_fft_cfg cfg = kiss_fft_alloc(n, c.inverse, nullptr, nullptr);
        ASSERT_NE(cfg, nullptr);
        kiss_fft(cfg, in.data(), out.data());
        kiss_fft_free(cfg);

        EXPECT_NEAR(out[bin].r, 0.f, 0.01f);
        EXPECT_NEAR(out[bin].i, c.imagAtBin, 0.01f);
        EXPECT_NEAR(out[n - bin].i, -c.imagAtBin, 0.01f);
        for (int k = 0; k < n; ++k) {
            if (k != bin && k != n - bin) {
                ASSERT_LT(std::hypot(out[k].r, out[k].i), 0.01f) << "leak at bin " << k;
            }
        }
    }
}
