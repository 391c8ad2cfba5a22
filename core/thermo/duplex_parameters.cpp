#include "core/thermo/duplex_parameters.hpp"

// The values are the published figures, as primer3's parameter set (its
// source of May 2025) reproduces them; each table names the paper it comes from.
namespace vantrel::detail {

// clang-format off
// Watson-Crick stacks: SantaLucia J Jr (1998) A unified view of polymer,
// dumbbell, and oligonucleotide DNA nearest-neighbor thermodynamics. Proc Natl
// Acad Sci USA 95:1460-1465, Table 2; the same figures are Table 1 of
// SantaLucia J Jr, Hicks D (2004) The thermodynamics of DNA structural motifs.
// Annu Rev Biophys Biomol Struct 33:415-440.
const std::array<Increment, 256> kStacks{{
    kNone, kNone, kNone, kNone,  // AA/AA..AT
    kNone, kNone, kNone, kNone,  // AA/CA..CT
    kNone, kNone, kNone, kNone,  // AA/GA..GT
    kNone, kNone, kNone, {-7900, -22.2},  // AA/TA..TT
    kNone, kNone, kNone, kNone,  // AC/AA..AT
    kNone, kNone, kNone, kNone,  // AC/CA..CT
    kNone, kNone, kNone, kNone,  // AC/GA..GT
    kNone, kNone, {-8400, -22.4}, kNone,  // AC/TA..TT
    kNone, kNone, kNone, kNone,  // AG/AA..AT
    kNone, kNone, kNone, kNone,  // AG/CA..CT
    kNone, kNone, kNone, kNone,  // AG/GA..GT
    kNone, {-7800, -21}, kNone, kNone,  // AG/TA..TT
    kNone, kNone, kNone, kNone,  // AT/AA..AT
    kNone, kNone, kNone, kNone,  // AT/CA..CT
    kNone, kNone, kNone, kNone,  // AT/GA..GT
    {-7200, -20.4}, kNone, kNone, kNone,  // AT/TA..TT
    kNone, kNone, kNone, kNone,  // CA/AA..AT
    kNone, kNone, kNone, kNone,  // CA/CA..CT
    kNone, kNone, kNone, {-8500, -22.7},  // CA/GA..GT
    kNone, kNone, kNone, kNone,  // CA/TA..TT
    kNone, kNone, kNone, kNone,  // CC/AA..AT
    kNone, kNone, kNone, kNone,  // CC/CA..CT
    kNone, kNone, {-8000, -19.9}, kNone,  // CC/GA..GT
    kNone, kNone, kNone, kNone,  // CC/TA..TT
    kNone, kNone, kNone, kNone,  // CG/AA..AT
    kNone, kNone, kNone, kNone,  // CG/CA..CT
    kNone, {-10600, -27.2}, kNone, kNone,  // CG/GA..GT
    kNone, kNone, kNone, kNone,  // CG/TA..TT
    kNone, kNone, kNone, kNone,  // CT/AA..AT
    kNone, kNone, kNone, kNone,  // CT/CA..CT
    {-7800, -21}, kNone, kNone, kNone,  // CT/GA..GT
    kNone, kNone, kNone, kNone,  // CT/TA..TT
    kNone, kNone, kNone, kNone,  // GA/AA..AT
    kNone, kNone, kNone, {-8200, -22.2},  // GA/CA..CT
    kNone, kNone, kNone, kNone,  // GA/GA..GT
    kNone, kNone, kNone, kNone,  // GA/TA..TT
    kNone, kNone, kNone, kNone,  // GC/AA..AT
    kNone, kNone, {-9800, -24.4}, kNone,  // GC/CA..CT
    kNone, kNone, kNone, kNone,  // GC/GA..GT
    kNone, kNone, kNone, kNone,  // GC/TA..TT
    kNone, kNone, kNone, kNone,  // GG/AA..AT
    kNone, {-8000, -19.9}, kNone, kNone,  // GG/CA..CT
    kNone, kNone, kNone, kNone,  // GG/GA..GT
    kNone, kNone, kNone, kNone,  // GG/TA..TT
    kNone, kNone, kNone, kNone,  // GT/AA..AT
    {-8400, -22.4}, kNone, kNone, kNone,  // GT/CA..CT
    kNone, kNone, kNone, kNone,  // GT/GA..GT
    kNone, kNone, kNone, kNone,  // GT/TA..TT
    kNone, kNone, kNone, {-7200, -21.3},  // TA/AA..AT
    kNone, kNone, kNone, kNone,  // TA/CA..CT
    kNone, kNone, kNone, kNone,  // TA/GA..GT
    kNone, kNone, kNone, kNone,  // TA/TA..TT
    kNone, kNone, {-8200, -22.2}, kNone,  // TC/AA..AT
    kNone, kNone, kNone, kNone,  // TC/CA..CT
    kNone, kNone, kNone, kNone,  // TC/GA..GT
    kNone, kNone, kNone, kNone,  // TC/TA..TT
    kNone, {-8500, -22.7}, kNone, kNone,  // TG/AA..AT
    kNone, kNone, kNone, kNone,  // TG/CA..CT
    kNone, kNone, kNone, kNone,  // TG/GA..GT
    kNone, kNone, kNone, kNone,  // TG/TA..TT
    {-7900, -22.2}, kNone, kNone, kNone,  // TT/AA..AT
    kNone, kNone, kNone, kNone,  // TT/CA..CT
    kNone, kNone, kNone, kNone,  // TT/GA..GT
    kNone, kNone, kNone, kNone,  // TT/TA..TT
}};

// Stacks beside one internal mismatch: Allawi HT, SantaLucia J Jr (1997)
// Biochemistry 36:10581-10594 (G.T); (1998) Biochemistry 37:2170-2179 (G.A);
// (1998) Biochemistry 37:9435-9444 (A.C); (1998) Nucleic Acids Res 26:2694-2701
// (C.T); Peyret N, Seneviratne PA, Allawi HT, SantaLucia J Jr (1999)
// Biochemistry 38:3468-3477 (A.A, C.C, G.G, T.T). Watson-Crick steps as in the
// stack table.
const std::array<Increment, 256> kInternalMismatches{{
    kNone, kNone, kNone, {4700, 12.9},  // AA/AA..AT
    kNone, kNone, kNone, {7600, 20.2},  // AA/CA..CT
    kNone, kNone, kNone, {3000, 7.4},  // AA/GA..GT
    {1200, 1.7}, {2300, 4.6}, {-600, -2.3}, kNone,  // AA/TA..TT
    kNone, kNone, {-2900, -9.8}, kNone,  // AC/AA..AT
    kNone, kNone, {-700, -3.8}, kNone,  // AC/CA..CT
    kNone, kNone, {500, 3.2}, kNone,  // AC/GA..GT
    {5300, 14.6}, {0, -4.4}, kNone, {700, 0.2},  // AC/TA..TT
    kNone, {-900, -4.2}, kNone, kNone,  // AG/AA..AT
    kNone, {600, -0.6}, kNone, kNone,  // AG/CA..CT
    kNone, {-4000, -13.2}, kNone, kNone,  // AG/GA..GT
    {-700, -2.3}, kNone, {-3100, -9.5}, {1000, 0.9},  // AG/TA..TT
    {1200, 1.7}, kNone, kNone, kNone,  // AT/AA..AT
    {5300, 14.6}, kNone, kNone, kNone,  // AT/CA..CT
    {-700, -2.3}, kNone, kNone, kNone,  // AT/GA..GT
    kNone, {-1200, -6.2}, {-2500, -8.3}, {-2700, -10.8},  // AT/TA..TT
    kNone, kNone, kNone, {3400, 8},  // CA/AA..AT
    kNone, kNone, kNone, {6100, 16.4},  // CA/CA..CT
    {-900, -4.2}, {1900, 3.7}, {-700, -2.3}, kNone,  // CA/GA..GT
    kNone, kNone, kNone, {1000, 0.7},  // CA/TA..TT
    kNone, kNone, {5200, 14.2}, kNone,  // CC/AA..AT
    kNone, kNone, {3600, 8.9}, kNone,  // CC/CA..CT
    {600, -0.6}, {-1500, -7.2}, kNone, {-800, -4.5},  // CC/GA..GT
    kNone, kNone, {5200, 13.5}, kNone,  // CC/TA..TT
    kNone, {1900, 3.7}, kNone, kNone,  // CG/AA..AT
    kNone, {-1500, -7.2}, kNone, kNone,  // CG/CA..CT
    {-4000, -13.2}, kNone, {-4900, -15.3}, {-4100, -11.7},  // CG/GA..GT
    kNone, {-1500, -6.1}, kNone, kNone,  // CG/TA..TT
    {2300, 4.6}, kNone, kNone, kNone,  // CT/AA..AT
    {0, -4.4}, kNone, kNone, kNone,  // CT/CA..CT
    kNone, {-1500, -6.1}, {-2800, -8}, {-5000, -15.8},  // CT/GA..GT
    {-1200, -6.2}, kNone, kNone, kNone,  // CT/TA..TT
    kNone, kNone, kNone, {700, 0.7},  // GA/AA..AT
    {-2900, -9.8}, {5200, 14.2}, {-600, -1}, kNone,  // GA/CA..CT
    kNone, kNone, kNone, {1600, 3.6},  // GA/GA..GT
    kNone, kNone, kNone, {-1300, -5.3},  // GA/TA..TT
    kNone, kNone, {-600, -1}, kNone,  // GC/AA..AT
    {-700, -3.8}, {3600, 8.9}, kNone, {2300, 5.4},  // GC/CA..CT
    kNone, kNone, {-6000, -15.8}, kNone,  // GC/GA..GT
    kNone, kNone, {-4400, -12.3}, kNone,  // GC/TA..TT
    kNone, {-700, -2.3}, kNone, kNone,  // GG/AA..AT
    {500, 3.2}, kNone, {-6000, -15.8}, {3300, 10.4},  // GG/CA..CT
    kNone, {-4900, -15.3}, kNone, kNone,  // GG/GA..GT
    kNone, {-2800, -8}, kNone, {5800, 16.3},  // GG/TA..TT
    {-600, -2.3}, kNone, kNone, kNone,  // GT/AA..AT
    kNone, {5200, 13.5}, {-4400, -12.3}, {-2200, -8.4},  // GT/CA..CT
    {-3100, -9.5}, kNone, kNone, kNone,  // GT/GA..GT
    {-2500, -8.3}, kNone, {4100, 9.5}, kNone,  // GT/TA..TT
    {4700, 12.9}, {3400, 8}, {700, 0.7}, kNone,  // TA/AA..AT
    kNone, kNone, kNone, {1200, 0.7},  // TA/CA..CT
    kNone, kNone, kNone, {-100, -1.7},  // TA/GA..GT
    kNone, kNone, kNone, {200, -1.5},  // TA/TA..TT
    {7600, 20.2}, {6100, 16.4}, kNone, {1200, 0.7},  // TC/AA..AT
    kNone, kNone, {2300, 5.4}, kNone,  // TC/CA..CT
    kNone, kNone, {3300, 10.4}, kNone,  // TC/GA..GT
    kNone, kNone, {-2200, -8.4}, kNone,  // TC/TA..TT
    {3000, 7.4}, kNone, {1600, 3.6}, {-100, -1.7},  // TG/AA..AT
    kNone, {-800, -4.5}, kNone, kNone,  // TG/CA..CT
    kNone, {-4100, -11.7}, kNone, {-1400, -6.2},  // TG/GA..GT
    kNone, {-5000, -15.8}, kNone, kNone,  // TG/TA..TT
    kNone, {1000, 0.7}, {-1300, -5.3}, {200, -1.5},  // TT/AA..AT
    {700, 0.2}, kNone, kNone, kNone,  // TT/CA..CT
    {1000, 0.9}, kNone, {5800, 16.3}, kNone,  // TT/GA..GT
    {-2700, -10.8}, kNone, kNone, kNone,  // TT/TA..TT
}};

// Terminal mismatches closing an internal loop of a hairpin's stem, the
// entropies taken at the loop's melting limit (SantaLucia & Hicks 2004,
// section on internal loops and its supplement; the mismatch data of Allawi &
// SantaLucia 1997-98 and Peyret et al. 1999).
const std::array<Increment, 256> kLoopMismatches{{
    kNone, kNone, kNone, {-2500, -6.3},  // AA/AA..AT
    kNone, kNone, kNone, {-2700, -7},  // AA/CA..CT
    kNone, kNone, kNone, {-2400, -5.8},  // AA/GA..GT
    {-3100, -7.8}, {-1600, -4}, {-1900, -4.4}, kNone,  // AA/TA..TT
    kNone, kNone, {-8000, -22.5}, kNone,  // AC/AA..AT
    kNone, kNone, {-3200, -7.1}, kNone,  // AC/CA..CT
    kNone, kNone, {-4600, -11.4}, kNone,  // AC/GA..GT
    {-1800, -3.8}, {-100, -0.5}, kNone, {-900, -1.7},  // AC/TA..TT
    kNone, {-4300, -10.7}, kNone, kNone,  // AG/AA..AT
    kNone, {-2700, -6}, kNone, kNone,  // AG/CA..CT
    kNone, {-6000, -15.5}, kNone, kNone,  // AG/GA..GT
    {-2500, -5.9}, kNone, {-1100, -2.1}, {-3200, -8.7},  // AG/TA..TT
    {-3100, -7.8}, kNone, kNone, kNone,  // AT/AA..AT
    {-1800, -3.8}, kNone, kNone, kNone,  // AT/CA..CT
    {-2500, -5.9}, kNone, kNone, kNone,  // AT/GA..GT
    kNone, {-2300, -6.3}, {-3500, -9.4}, {-2400, -6.5},  // AT/TA..TT
    kNone, kNone, kNone, {-2300, -5.9},  // CA/AA..AT
    kNone, kNone, kNone, {-700, -1.3},  // CA/CA..CT
    {-4300, -10.7}, {-2600, -5.9}, {-3900, -9.6}, kNone,  // CA/GA..GT
    kNone, kNone, kNone, {-700, -1.2},  // CA/TA..TT
    kNone, kNone, {-5000, -13.8}, kNone,  // CC/AA..AT
    kNone, kNone, {-3900, -10.6}, kNone,  // CC/CA..CT
    {-2700, -6}, {-2100, -5.1}, kNone, {-3200, -8},  // CC/GA..GT
    kNone, kNone, {-3000, -7.8}, kNone,  // CC/TA..TT
    kNone, {-2600, -5.9}, kNone, kNone,  // CG/AA..AT
    kNone, {-2100, -5.1}, kNone, kNone,  // CG/CA..CT
    {-6000, -15.5}, kNone, {-3800, -9.5}, {-3800, -9},  // CG/GA..GT
    kNone, {-3900, -10.6}, kNone, kNone,  // CG/TA..TT
    {-1600, -4}, kNone, kNone, kNone,  // CT/AA..AT
    {-100, -0.5}, kNone, kNone, kNone,  // CT/CA..CT
    kNone, {-3900, -10.6}, {-6600, -18.7}, {-6100, -16.9},  // CT/GA..GT
    {-2300, -6.3}, kNone, kNone, kNone,  // CT/TA..TT
    kNone, kNone, kNone, {-2000, -4.7},  // GA/AA..AT
    {-8000, -22.5}, {-5000, -13.8}, {-4300, -11.1}, kNone,  // GA/CA..CT
    kNone, kNone, kNone, {-1100, -2.7},  // GA/GA..GT
    kNone, kNone, kNone, {-3600, -9.8},  // GA/TA..TT
    kNone, kNone, {-4300, -11.1}, kNone,  // GC/AA..AT
    {-3200, -7.1}, {-3900, -10.6}, kNone, {-4900, -13.5},  // GC/CA..CT
    kNone, kNone, {-700, -19.2}, kNone,  // GC/GA..GT
    kNone, kNone, {-5900, -16.1}, kNone,  // GC/TA..TT
    kNone, {-3900, -9.6}, kNone, kNone,  // GG/AA..AT
    {-4600, -11.4}, kNone, {-700, -19.2}, {-5700, -15.9},  // GG/CA..CT
    kNone, {-3800, -9.5}, kNone, kNone,  // GG/GA..GT
    kNone, {-6600, -18.7}, kNone, kNone,  // GG/TA..TT
    {-1900, -4.4}, kNone, kNone, kNone,  // GT/AA..AT
    kNone, {-3000, -7.8}, {-5900, -16.1}, {-7400, -21.2},  // GT/CA..CT
    {-1100, -2.1}, kNone, kNone, kNone,  // GT/GA..GT
    {-3500, -9.4}, kNone, kNone, kNone,  // GT/TA..TT
    {-2500, -6.3}, {-2300, -5.9}, {-2000, -4.7}, kNone,  // TA/AA..AT
    kNone, kNone, kNone, {-2500, -6.3},  // TA/CA..CT
    kNone, kNone, kNone, {-3900, -10.5},  // TA/GA..GT
    kNone, kNone, kNone, {-3200, -8.9},  // TA/TA..TT
    {-2700, -7}, {-700, -1.3}, kNone, {-2500, -6.3},  // TC/AA..AT
    kNone, kNone, {-4900, -13.5}, kNone,  // TC/CA..CT
    kNone, kNone, {-5700, -15.9}, kNone,  // TC/GA..GT
    kNone, kNone, {-7400, -21.2}, kNone,  // TC/TA..TT
    {-2400, -5.8}, kNone, {-1100, -2.7}, {-3900, -10.5},  // TG/AA..AT
    kNone, {-3200, -8}, kNone, kNone,  // TG/CA..CT
    kNone, {-3800, -9}, kNone, kNone,  // TG/GA..GT
    kNone, {-6100, -16.9}, kNone, kNone,  // TG/TA..TT
    kNone, {-700, -1.2}, {-3600, -9.8}, {-3200, -8.9},  // TT/AA..AT
    {-900, -1.7}, kNone, kNone, kNone,  // TT/CA..CT
    {-3200, -8.7}, kNone, kNone, kNone,  // TT/GA..GT
    {-2400, -6.5}, kNone, kNone, kNone,  // TT/TA..TT
}};

// Terminal mismatches at helix ends, in dimers' internal loops and in
// hairpin loops: SantaLucia & Hicks (2004) and its supplement, from the
// mismatch data of Allawi & SantaLucia (1997-98) and Peyret et al. (1999).
const std::array<Increment, 256> kTerminalMismatches{{
    kNone, kNone, kNone, {-2500, -6.3},  // AA/AA..AT
    kNone, kNone, kNone, {-2700, -7},  // AA/CA..CT
    kNone, kNone, kNone, {-2400, -5.8},  // AA/GA..GT
    {-3100, -7.8}, {-1600, -4}, {-1900, -4.4}, {-5000, -13.5},  // AA/TA..TT
    kNone, kNone, {-8000, -22.5}, kNone,  // AC/AA..AT
    kNone, kNone, {-3200, -7.1}, kNone,  // AC/CA..CT
    kNone, kNone, {-4600, -11.4}, kNone,  // AC/GA..GT
    {-1800, -3.8}, {-100, -0.5}, {-6000, -16.1}, {-900, -1.7},  // AC/TA..TT
    kNone, {-4300, -10.7}, kNone, kNone,  // AG/AA..AT
    kNone, {-2700, -6}, kNone, kNone,  // AG/CA..CT
    kNone, {-6000, -15.5}, kNone, kNone,  // AG/GA..GT
    {-2500, -5.9}, {-6000, -16.1}, {-1100, -2.1}, {-3200, -8.7},  // AG/TA..TT
    {-3100, -7.8}, kNone, kNone, kNone,  // AT/AA..AT
    {-1800, -3.8}, kNone, kNone, kNone,  // AT/CA..CT
    {-2500, -5.9}, kNone, kNone, kNone,  // AT/GA..GT
    {-5000, -13.6}, {-2300, -6.3}, {-3500, -9.4}, {-2400, -6.5},  // AT/TA..TT
    kNone, kNone, kNone, {-2300, -5.9},  // CA/AA..AT
    kNone, kNone, kNone, {-700, -1.3},  // CA/CA..CT
    {-4300, -10.7}, {-2600, -5.9}, {-3900, -9.6}, {-6000, -16.1},  // CA/GA..GT
    kNone, kNone, kNone, {-700, -1.2},  // CA/TA..TT
    kNone, kNone, {-5000, -13.8}, kNone,  // CC/AA..AT
    kNone, kNone, {-3900, -10.6}, kNone,  // CC/CA..CT
    {-2700, -6}, {-2100, -5.1}, {-7000, -19.3}, {-3200, -8},  // CC/GA..GT
    kNone, kNone, {-3000, -7.8}, kNone,  // CC/TA..TT
    kNone, {-2600, -5.9}, kNone, kNone,  // CG/AA..AT
    kNone, {-2100, -5.1}, kNone, kNone,  // CG/CA..CT
    {-6000, -15.5}, {-7000, -19.3}, {-3800, -9.5}, {-3800, -9},  // CG/GA..GT
    kNone, {-3900, -10.6}, kNone, kNone,  // CG/TA..TT
    {-1600, -4}, kNone, kNone, kNone,  // CT/AA..AT
    {-100, -0.5}, kNone, kNone, kNone,  // CT/CA..CT
    {-6000, -16.1}, {-3900, -10.6}, {-6600, -18.7}, {-6100, -16.9},  // CT/GA..GT
    {-2300, -6.3}, kNone, kNone, kNone,  // CT/TA..TT
    kNone, kNone, kNone, {-2000, -4.7},  // GA/AA..AT
    {-8000, -22.5}, {-5000, -13.8}, {-4300, -11.1}, {-6000, -16.1},  // GA/CA..CT
    kNone, kNone, kNone, {-1100, -2.7},  // GA/GA..GT
    kNone, kNone, kNone, {-3600, -9.8},  // GA/TA..TT
    kNone, kNone, {-4300, -11.1}, kNone,  // GC/AA..AT
    {-3200, -7.1}, {-3900, -10.6}, {-7000, -19.3}, {-4900, -13.5},  // GC/CA..CT
    kNone, kNone, {-700, -19.2}, kNone,  // GC/GA..GT
    kNone, kNone, {-5900, -16.1}, kNone,  // GC/TA..TT
    kNone, {-3900, -9.6}, kNone, kNone,  // GG/AA..AT
    {-4600, -11.4}, {-7000, -19.3}, {-700, -19.2}, {-5700, -15.9},  // GG/CA..CT
    kNone, {-3800, -9.5}, kNone, kNone,  // GG/GA..GT
    kNone, {-6600, -18.7}, kNone, kNone,  // GG/TA..TT
    {-1900, -4.4}, kNone, kNone, kNone,  // GT/AA..AT
    {-6000, -16.1}, {-3000, -7.8}, {-5900, -16.1}, {-7400, -21.2},  // GT/CA..CT
    {-1100, -2.1}, kNone, kNone, kNone,  // GT/GA..GT
    {-3500, -9.4}, kNone, kNone, kNone,  // GT/TA..TT
    {-2500, -6.3}, {-2300, -5.9}, {-2000, -4.7}, {-5000, -14.2},  // TA/AA..AT
    kNone, kNone, kNone, {-2500, -6.3},  // TA/CA..CT
    kNone, kNone, kNone, {-3900, -10.5},  // TA/GA..GT
    kNone, kNone, kNone, {-3200, -8.9},  // TA/TA..TT
    {-2700, -7}, {-700, -1.3}, {-6000, -16.1}, {-2500, -6.3},  // TC/AA..AT
    kNone, kNone, {-4900, -13.5}, kNone,  // TC/CA..CT
    kNone, kNone, {-5700, -15.9}, kNone,  // TC/GA..GT
    kNone, kNone, {-7400, -21.2}, kNone,  // TC/TA..TT
    {-2400, -5.8}, {-6000, -16.1}, {-1100, -2.7}, {-3900, -10.5},  // TG/AA..AT
    kNone, {-3200, -8}, kNone, kNone,  // TG/CA..CT
    kNone, {-3800, -9}, kNone, kNone,  // TG/GA..GT
    kNone, {-6100, -16.9}, kNone, kNone,  // TG/TA..TT
    {-5000, -13.5}, {-700, -1.2}, {-3600, -9.8}, {-3200, -8.9},  // TT/AA..AT
    {-900, -1.7}, kNone, kNone, kNone,  // TT/CA..CT
    {-3200, -8.7}, kNone, kNone, kNone,  // TT/GA..GT
    {-2400, -6.5}, kNone, kNone, kNone,  // TT/TA..TT
}};

// 3' dangling ends: Bommarito S, Peyret N, SantaLucia J Jr (2000)
// Thermodynamic parameters for DNA sequences with dangling ends. Nucleic Acids
// Res 28:1929-1934, Table 2.
const std::array<Increment, 64> kDangles3{{
    kNone, kNone, kNone, {-500, -1.1},  // AA/A..AA/T (pair, dangling base / partner)
    kNone, kNone, kNone, {4700, 14.2},  // AC/A..AC/T (pair, dangling base / partner)
    kNone, kNone, kNone, {-4100, -13.1},  // AG/A..AG/T (pair, dangling base / partner)
    kNone, kNone, kNone, {-3800, -12.6},  // AT/A..AT/T (pair, dangling base / partner)
    kNone, kNone, {-5900, -16.5}, kNone,  // CA/A..CA/T (pair, dangling base / partner)
    kNone, kNone, {-2600, -7.4}, kNone,  // CC/A..CC/T (pair, dangling base / partner)
    kNone, kNone, {-3200, -10.4}, kNone,  // CG/A..CG/T (pair, dangling base / partner)
    kNone, kNone, {-5200, -15}, kNone,  // CT/A..CT/T (pair, dangling base / partner)
    kNone, {-2100, -3.9}, kNone, kNone,  // GA/A..GA/T (pair, dangling base / partner)
    kNone, {-200, -0.1}, kNone, kNone,  // GC/A..GC/T (pair, dangling base / partner)
    kNone, {-3900, -11.2}, kNone, kNone,  // GG/A..GG/T (pair, dangling base / partner)
    kNone, {-4400, -13.1}, kNone, kNone,  // GT/A..GT/T (pair, dangling base / partner)
    {-700, -0.8}, kNone, kNone, kNone,  // TA/A..TA/T (pair, dangling base / partner)
    {4400, 14.9}, kNone, kNone, kNone,  // TC/A..TC/T (pair, dangling base / partner)
    {-1600, -3.6}, kNone, kNone, kNone,  // TG/A..TG/T (pair, dangling base / partner)
    {2900, 10.4}, kNone, kNone, kNone,  // TT/A..TT/T (pair, dangling base / partner)
}};

// 5' dangling ends: Bommarito et al. (2000), Table 2.
const std::array<Increment, 64> kDangles5{{
    kNone, kNone, kNone, kNone,  // A/AA..A/AT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // A/CA..A/CT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // A/GA..A/GT (pair / partner, dangling base)
    {-2900, -7.6}, {-4100, -13}, {-4200, -15}, {-200, -0.5},  // A/TA..A/TT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // C/AA..C/AT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // C/CA..C/CT (pair / partner, dangling base)
    {-3700, -10}, {-4000, -11.9}, {-3900, -10.9}, {-4900, -13.8},  // C/GA..C/GT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // C/TA..C/TT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // G/AA..G/AT (pair / partner, dangling base)
    {-6300, -17.1}, {-4400, -12.6}, {-5100, -14}, {-4000, -10.9},  // G/CA..G/CT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // G/GA..G/GT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // G/TA..G/TT (pair / partner, dangling base)
    {200, 2.3}, {600, 3.3}, {-1100, -1.6}, {-6900, -20},  // T/AA..T/AT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // T/CA..T/CT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // T/GA..T/GT (pair / partner, dangling base)
    kNone, kNone, kNone, kNone,  // T/TA..T/TT (pair / partner, dangling base)
}};

// Loop initiation by length, internal, bulge and hairpin (enthalpy 0, the
// entropy giving the published free energy at 37 C), the lengths between the
// published ones by the logarithmic extrapolation: SantaLucia & Hicks (2004),
// Table 4.
const std::array<LoopIncrements, 30> kLoops{{
    {kNone, {0, -12.89}, kNone},  // 1
    {kNone, {0, -9.35}, kNone},  // 2
    {{0, -10.31}, {0, -9.99}, {0, -11.28}},  // 3
    {{0, -11.6}, {0, -10.31}, {0, -11.28}},  // 4
    {{0, -12.89}, {0, -10.64}, {0, -10.64}},  // 5
    {{0, -14.18}, {0, -11.28}, {0, -12.89}},  // 6
    {{0, -14.83}, {0, -11.92}, {0, -13.54}},  // 7
    {{0, -15.47}, {0, -12.57}, {0, -13.86}},  // 8
    {{0, -15.79}, {0, -13.21}, {0, -14.5}},  // 9
    {{0, -15.79}, {0, -13.86}, {0, -14.83}},  // 10
    {{0, -16.26}, {0, -14.32}, {0, -15.29}},  // 11
    {{0, -16.76}, {0, -14.5}, {0, -16.12}},  // 12
    {{0, -17.15}, {0, -14.89}, {0, -16.5}},  // 13
    {{0, -17.41}, {0, -15.47}, {0, -16.44}},  // 14
    {{0, -17.74}, {0, -15.81}, {0, -16.77}},  // 15
    {{0, -18.05}, {0, -16.12}, {0, -17.08}},  // 16
    {{0, -18.34}, {0, -16.41}, {0, -17.38}},  // 17
    {{0, -18.7}, {0, -16.76}, {0, -17.73}},  // 18
    {{0, -18.96}, {0, -17.02}, {0, -17.99}},  // 19
    {{0, -19.02}, {0, -17.08}, {0, -18.37}},  // 20
    {{0, -19.25}, {0, -17.32}, {0, -18.61}},  // 21
    {{0, -19.48}, {0, -17.55}, {0, -18.84}},  // 22
    {{0, -19.7}, {0, -17.76}, {0, -19.05}},  // 23
    {{0, -19.9}, {0, -17.97}, {0, -19.26}},  // 24
    {{0, -20.31}, {0, -18.05}, {0, -19.66}},  // 25
    {{0, -20.5}, {0, -18.24}, {0, -19.85}},  // 26
    {{0, -20.68}, {0, -18.42}, {0, -20.04}},  // 27
    {{0, -20.86}, {0, -18.6}, {0, -20.21}},  // 28
    {{0, -21.03}, {0, -18.77}, {0, -20.38}},  // 29
    {{0, -21.28}, {0, -19.02}, {0, -20.31}},  // 30
}};

// Triloop bonuses (closing pair and loop): SantaLucia & Hicks (2004),
// supplementary material.
const std::array<LoopBonus, 16> kTriloops{{
    {"AGAAT", {-1500, 0}},
    {"AGCAT", {-1500, 0}},
    {"AGGAT", {-1500, 0}},
    {"AGTAT", {-1500, 0}},
    {"CGAAG", {-2000, 0}},
    {"CGCAG", {-2000, 0}},
    {"CGGAG", {-2000, 0}},
    {"CGTAG", {-2000, 0}},
    {"GGAAC", {-2000, 0}},
    {"GGCAC", {-2000, 0}},
    {"GGGAC", {-2000, 0}},
    {"GGTAC", {-2000, 0}},
    {"TGAAA", {-1500, 0}},
    {"TGCAA", {-1500, 0}},
    {"TGGAA", {-1500, 0}},
    {"TGTAA", {-1500, 0}},
}};

// Tetraloop bonuses (closing pair and loop): SantaLucia & Hicks (2004),
// supplementary material.
const std::array<LoopBonus, 77> kTetraloops{{
    {"AAAAAT", {500, -650}},
    {"AAAACT", {700, 1610}},
    {"AAACAT", {1000, 1610}},
    {"ACTTGT", {0, 4190}},
    {"AGAAAT", {-1100, 1610}},
    {"AGAGAT", {-1100, 1610}},
    {"AGATAT", {-1500, 1610}},
    {"AGCAAT", {-1600, 1610}},
    {"AGCGAT", {-1100, 1610}},
    {"AGCTTT", {200, 1610}},
    {"AGGAAT", {-1100, 1610}},
    {"AGGGAT", {-1100, 1610}},
    {"AGGGGT", {500, 640}},
    {"AGTAAT", {-1600, 1610}},
    {"AGTGAT", {-1100, 1610}},
    {"AGTTCT", {800, 1610}},
    {"ATTCGT", {-200, 1610}},
    {"ATTTGT", {0, 1610}},
    {"ATTTTT", {-500, 1610}},
    {"CAAAAG", {500, -1290}},
    {"CAAACG", {700, 0}},
    {"CAACAG", {1000, 0}},
    {"CAACCG", {0, 0}},
    {"CCTTGG", {0, 2570}},
    {"CGAAAG", {-1100, 0}},
    {"CGAGAG", {-1100, 0}},
    {"CGATAG", {-1500, 0}},
    {"CGCAAG", {-1600, 0}},
    {"CGCGAG", {-1100, 0}},
    {"CGCTTG", {200, 0}},
    {"CGGAAG", {-1100, 0}},
    {"CGGGAG", {-1000, 0}},
    {"CGGGGG", {500, -970}},
    {"CGTAAG", {-1600, 0}},
    {"CGTGAG", {-1100, 0}},
    {"CGTTCG", {800, 0}},
    {"CTTCGG", {-200, 0}},
    {"CTTTGG", {0, 0}},
    {"CTTTTG", {-500, 0}},
    {"GAAAAC", {500, -3230}},
    {"GAAACC", {700, 0}},
    {"GAACAC", {1000, 0}},
    {"GCTTGC", {0, 2570}},
    {"GGAAAC", {-1100, 0}},
    {"GGAGAC", {-1100, 0}},
    {"GGATAC", {-1600, 0}},
    {"GGCAAC", {-1600, 0}},
    {"GGCGAC", {-1100, 0}},
    {"GGCTTC", {200, 0}},
    {"GGGAAC", {-1100, 0}},
    {"GGGGAC", {-1100, 0}},
    {"GGGGGC", {500, -970}},
    {"GGTAAC", {-1600, 0}},
    {"GGTGAC", {-1100, 0}},
    {"GGTTCC", {800, 0}},
    {"GTTCGC", {-200, 0}},
    {"GTTTGC", {0, 0}},
    {"GTTTTC", {-500, 0}},
    {"TAAAAA", {500, 320}},
    {"TAAACA", {700, 1610}},
    {"TAACAA", {1000, 1610}},
    {"TCTTGA", {0, 4190}},
    {"TGAAAA", {-1100, 1610}},
    {"TGAGAA", {-1100, 1610}},
    {"TGATAA", {-1600, 1610}},
    {"TGCAAA", {-1600, 1610}},
    {"TGCGAA", {-1100, 1610}},
    {"TGCTTA", {200, 1610}},
    {"TGGAAA", {-1100, 1610}},
    {"TGGGAA", {-1100, 1610}},
    {"TGGGGA", {500, 640}},
    {"TGTAAA", {-1600, 1610}},
    {"TGTGAA", {-1100, 1610}},
    {"TGTTCA", {800, 1610}},
    {"TTTCGA", {-200, 1610}},
    {"TTTTGA", {0, 1610}},
    {"TTTTTA", {-500, 1610}},
}};

// clang-format on

}  // namespace vantrel::detail
