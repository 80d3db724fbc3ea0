// Runs a fuzz target without libFuzzer: every file named on the command line, then a fixed
// series of pseudo-random inputs (same series every run), so the ordinary test run exercises
// the parser on hostile bytes. Crashes and sanitizer reports fail the test.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::mt19937 rng(12345);
    std::vector<uint8_t> buf;
    for (int run = 0; run < 2000; ++run) {
        const size_t size = (run < 1000) ? rng() % 256 : rng() % 70000;
        buf.resize(size);
        // Mostly small bytes so lengths and counts look plausible and reach deeper code.
        for (auto& b : buf)
            b = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(rng() % 8);
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    return 0;
}
