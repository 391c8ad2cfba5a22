#include "random_panels.hpp"

#include <array>
#include <string_view>

namespace vantrel::testing {
namespace {

// Only the engine's raw output is used, so panels are the same on every
// standard library (the distributions are not).
class Draw {
  public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Chance(int percent) { return Below(100) < percent; }

  private:
    std::mt19937 engine_;
};

char Base(Draw& draw, bool foreign) {
    static constexpr std::string_view kBases = "ACGT";
    // N, a wobble-prone U, letters that are no base, punctuation, a tab and
    // bytes past ASCII: none of them pairs except U.
    static constexpr std::string_view kOthers = "NnUuXRy-.*0\t\xE9\xC3\x80";
    if (foreign && draw.Chance(6))
        return kOthers[static_cast<std::size_t>(draw.Below(static_cast<int>(kOthers.size())))];
    char c = kBases[static_cast<std::size_t>(draw.Below(4))];
    if (foreign && draw.Chance(15)) c = static_cast<char>(c - 'A' + 'a');
    return c;
}

std::string RandomSequence(Draw& draw, int length, bool foreign) {
    std::string s;
    for (int i = 0; i < length; ++i) s.push_back(Base(draw, foreign));
    return s;
}

char Complement(char c) {
    switch (c) {
        case 'A':
        case 'a':
            return 'T';
        case 'T':
        case 't':
        case 'U':
        case 'u':
            return 'A';
        case 'G':
        case 'g':
            return 'C';
        case 'C':
        case 'c':
            return 'G';
        default:
            return c;
    }
}

// `s` read backward and complemented, with some bases changed and, where
// foreign letters are allowed, case and T/U swapped.
std::string ReverseComplement(Draw& draw, std::string_view s, bool foreign) {
    std::string r;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        char c = draw.Chance(12) ? Base(draw, foreign) : Complement(*it);
        if (foreign && c == 'T' && draw.Chance(20)) c = 'U';
        if (foreign && c >= 'A' && c <= 'Z' && draw.Chance(20))
            c = static_cast<char>(c - 'A' + 'a');
        r.push_back(c);
    }
    return r;
}

}  // namespace

PrimerList RandomPanel(std::uint32_t seed, const PanelShape& shape) {
    static constexpr std::array kAwkward = {1,  2,  9,  31,  32,  33,  34, 63,
                                            64, 65, 66, 127, 128, 129, 200};
    Draw draw(seed);
    PrimerList panel;
    const int longFrom = shape.primers - shape.longOnes;
    for (int i = 0; i < shape.primers; ++i) {
        int length = i >= longFrom ? kAwkward[static_cast<std::size_t>(draw.Below(kAwkward.size()))]
                                   : draw.Between(shape.shortest, shape.longest);
        // Equal lengths are their own case: S is then the primer of the outer pass.
        if (i > 0 && draw.Chance(15))
            length =
                static_cast<int>(panel.sequences[static_cast<std::size_t>(draw.Below(i))].size());
        std::string s;
        const int kind = draw.Below(3);
        if (kind == 0 && i > 0) {
            // Pairs with a stretch of an earlier primer.
            const std::string& other = panel.sequences[static_cast<std::size_t>(draw.Below(i))];
            const int take = std::min<int>(length, static_cast<int>(other.size()));
            const int from = draw.Below(static_cast<int>(other.size()) - take + 1);
            const int before = draw.Below(length - take + 1);
            s = RandomSequence(draw, before, shape.foreign) +
                ReverseComplement(draw,
                                  std::string_view(other).substr(static_cast<std::size_t>(from),
                                                                 static_cast<std::size_t>(take)),
                                  shape.foreign) +
                RandomSequence(draw, length - take - before, shape.foreign);
        } else if (kind == 1 && length >= 9) {
            // Folds onto itself: a stem, a loop of four or five, the stem backward.
            const int loop = draw.Between(4, 5);
            const int stem = draw.Between(2, (length - loop) / 2);
            const std::string arm = RandomSequence(draw, stem, shape.foreign);
            const int before = draw.Below(length - 2 * stem - loop + 1);
            s = RandomSequence(draw, before, shape.foreign) + arm +
                RandomSequence(draw, loop, shape.foreign) +
                ReverseComplement(draw, arm, shape.foreign);
            s += RandomSequence(draw, length - static_cast<int>(s.size()), shape.foreign);
        } else {
            s = RandomSequence(draw, length, shape.foreign);
        }
        panel.names.push_back("p" + std::to_string(i + 1));
        panel.sequences.push_back(std::move(s));
    }
    return panel;
}

}  // namespace vantrel::testing
