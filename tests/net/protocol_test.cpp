// The per-frame input record and the packets: every field travels and comes back, and the
// decoder refuses every byte string that is not exactly one valid message.
#include "net/frame_input.h"
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvane::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The layout is: up 1, down 2, left 4, right 8, bomb 16, vertical-first 32, Escape 64, Enter 128
// and F10 256, all together 511. Each case checks both packInput and unpackInput.
TEST(FrameInputTest, EachFieldHasItsOwnBit) {
    struct Case {
        FrameInput input;
        std::uint16_t bits;
    };
    // Returns a default FrameInput with one PlayerCommand field set by the given lambda. The
    // parameter is auto so each case can pass its own lambda type.
    auto command = [](auto set) {
        FrameInput in;
        set(in.command);
        return in;
    };
    const Case cases[] = {
        {FrameInput{}, 0},
        {command([](PlayerCommand& c) { c.up = true; }), 1},
        {command([](PlayerCommand& c) { c.down = true; }), 2},
        {command([](PlayerCommand& c) { c.left = true; }), 4},
        {command([](PlayerCommand& c) { c.right = true; }), 8},
        {command([](PlayerCommand& c) { c.bomb = true; }), 16},
        {command([](PlayerCommand& c) { c.verticalFirst = true; }), 32},
        {FrameInput{{}, screenEscape}, 64},
        {FrameInput{{}, screenEnter}, 128},
        {FrameInput{{}, screenF10}, 256},
        {FrameInput{{true, true, true, true, true, true}, allScreenKeys}, 511},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packInput(c.input), c.bits);
        EXPECT_EQ(unpackInput(c.bits), c.input) << c.bits;
    }
}

// All 65536 values are tried. Every value below 512 unpacks and packs back to itself. Any value
// with bit 9 or higher set is refused, so unpackInput is where reserved bits are rejected.
TEST(FrameInputTest, EveryPatternOfNineBitsComesBackAndNoHigherBitIsTaken) {
    for (unsigned bits = 0; bits < 65536; ++bits) {
        const std::optional<FrameInput> in = unpackInput(static_cast<std::uint16_t>(bits));
        if (bits < 512) {
            ASSERT_TRUE(in) << bits;
            EXPECT_EQ(packInput(*in), bits);
        } else {
            EXPECT_FALSE(in) << bits;
        }
    }
}

// Only codes 27, 13 and 121 map to screen-key flags. The neighbours 120 and 122, and every other
// code listed, give 0.
TEST(FrameInputTest, OnlyEscEnterAndF10AreScreenKeys) {
    EXPECT_EQ(screenKeyOf(27), screenEscape);
    EXPECT_EQ(screenKeyOf(13), screenEnter);
    EXPECT_EQ(screenKeyOf(121), screenF10);
    for (std::uint16_t key : {0, 37, 38, 39, 40, 107, 0x51, 0x54, 120, 122, 255})
        EXPECT_EQ(screenKeyOf(key), 0) << key;
}

// Three inputs starting at frame 1234, a negative lead to exercise the signed field, and a
// checkHash whose eight bytes all differ, so any byte swapped in encoding shows up in the round
// trip.
Inputs sampleInputs() {
    Inputs m;
    m.firstFrame = 1234;
    m.count = 3;
    m.inputs[0] = 0x01; // up
    m.inputs[1] = 0x80; // Enter
    m.inputs[2] = 0x30; // the bomb, vertical first
    m.received = 1230;
    m.frame = 1233;
    m.lead = -21;
    m.checkFrame = 1204;
    m.checkHash = 0x0123456789ABCDEFu;
    return m;
}

// Two frames from 500, each a pair of inputs for players 1 and 2. Here 0x1FF uses all nine bits,
// and 520 confirmed is at least 500 + 2, as a valid WatchInputs needs.
WatchInputs sampleWatchInputs() {
    WatchInputs m;
    m.match = 3;
    m.firstFrame = 500;
    m.count = 2;
    m.inputs[0] = {0x01, 0x10};
    m.inputs[1] = {0x1FF, 0};
    m.confirmed = 520;
    m.over = true;
    return m;
}

// Every message type is encoded and decoded at the edges of its ranges. For example, the full
// Inputs starts at maxFrameNumber - maxInputsPerPacket, so firstFrame + count reaches exactly
// maxFrameNumber. The lead of -32768 is the lowest value its two wire bytes hold.
TEST(ProtocolTest, EveryMessageComesBackAsItWasSent) {
    Inputs full;
    full.count = maxInputsPerPacket;
    for (int i = 0; i < maxInputsPerPacket; ++i)
        full.inputs[static_cast<std::size_t>(i)] = static_cast<InputBits>(i * 13);
    full.firstFrame = maxFrameNumber - maxInputsPerPacket;
    full.received = full.frame = full.checkFrame = maxFrameNumber;
    full.lead = -32768;
    Inputs empty;
    empty.firstFrame = 7;
    WatchInputs fullWatch;
    fullWatch.match = 2;
    fullWatch.count = maxWatchInputsPerPacket;
    for (int i = 0; i < maxWatchInputsPerPacket; ++i)
        fullWatch.inputs[static_cast<std::size_t>(i)] = {static_cast<InputBits>(i * 15),
                                                         static_cast<InputBits>(511 - i)};
    fullWatch.firstFrame = maxFrameNumber - maxWatchInputsPerPacket;
    fullWatch.confirmed = maxFrameNumber;
    // Hello, Watch and Refuse also appear with versions other than protocolVersion. Empty Inputs
    // and a WatchInputs with count 0 and firstFrame equal to confirmed must round-trip as well.
    const Message messages[] = {
        Hello{protocolVersion, "v.1.1"},
        Hello{200, std::string(maxVersionText, '~')},
        Welcome{"v.1.1", 0xFEDCBA9876543210u},
        Welcome{"v.1.1", 1, 0},
        Welcome{"v.1.1", 1, maxInputDelay},
        Probe{false, 0, 0},
        Probe{true, 0xFFFF, 0xFFFFFFFFu},
        Refuse{protocolVersion, RefuseReason::versionMismatch, "v.1.1"},
        Refuse{9, RefuseReason::busy, " "},
        sampleInputs(),
        full,
        empty,
        RematchAsk{1, AfterMatchChoice::keepSides},
        RematchAsk{maxMatchNumber, AfterMatchChoice::menu},
        RematchStart{2, 2, 0xFEDCBA9876543210u},
        RematchStart{maxMatchNumber, 1, 0},
        Watch{protocolVersion, "v.1.1"},
        Watch{2, std::string(maxVersionText, '!')},
        WatchMatch{1, 1, 0xFEDCBA9876543210u},
        WatchMatch{maxMatchNumber, 2, 0},
        sampleWatchInputs(),
        fullWatch,
        WatchInputs{maxMatchNumber, maxFrameNumber, 0, {}, maxFrameNumber, true},
        WatchAck{1, 0},
        WatchAck{maxMatchNumber, maxFrameNumber},
    };
    for (const Message& m : messages) {
        const Bytes bytes = encode(m);
        ASSERT_LE(bytes.size(), maxMessageSize);
        const std::optional<Message> back = decode(bytes);
        // The variant index names which alternative failed.
        ASSERT_TRUE(back) << "type " << m.index();
        EXPECT_EQ(*back, m) << "type " << m.index();
    }
}

// Every message starts with the mark 0x51, a version byte and a type byte. Numbers are
// little-endian, and text is a length byte followed by the bytes. Hello, Refuse and Watch carry
// the caller's version; the others always carry protocolVersion. Types seen here are Hello 1,
// Welcome 2, Refuse 3, Inputs 4, Probe 5, Watch 10, WatchMatch 11, WatchInputs 12 and WatchAck 13.
TEST(ProtocolTest, TheLayoutIsLittleEndianAndFixed) {
    EXPECT_EQ(encode(Hello{1, "v.1"}), (Bytes{0x51, 1, 1, 3, 'v', '.', '1'}));
    EXPECT_EQ(encode(Refuse{4, RefuseReason::busy, "x"}), (Bytes{0x51, 4, 3, 2, 1, 'x'}));
    EXPECT_EQ(encode(Welcome{"a", 0x0807060504030201u, 5}),
              (Bytes{0x51, protocolVersion, 2, 1, 'a', 1, 2, 3, 4, 5, 6, 7, 8, 5}));
    EXPECT_EQ(encode(Probe{true, 0x0102, 0x03040506}),
              (Bytes{0x51, protocolVersion, 5, 1, 2, 1, 6, 5, 4, 3}));
    EXPECT_EQ(encode(Probe{}).size(), probeSize);
    EXPECT_EQ(encode(Watch{7, "w"}), (Bytes{0x51, 7, 10, 1, 'w'}));
    EXPECT_EQ(encode(WatchMatch{0x0102, 2, 0x0807060504030201u}),
              (Bytes{0x51, protocolVersion, 11, 2, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(encode(WatchMatch{}).size(), watchMatchSize);
    EXPECT_EQ(encode(WatchAck{0x0102, 0x03040506}),
              (Bytes{0x51, protocolVersion, 13, 2, 1, 6, 5, 4, 3}));
    EXPECT_EQ(encode(WatchAck{}).size(), watchAckSize);
    WatchInputs w;
    w.match = 0x0102;
    w.firstFrame = 0x03040506;
    w.count = 1;
    w.inputs[0] = {0x1FF, 0x0123};
    w.confirmed = 0x03040510;
    w.over = true;
    // WatchInputs layout: match 2 bytes, firstFrame 4, count 1, confirmed 4, end flag 1, which
    // makes a 15-byte header. Each frame then takes a player 1 and a player 2 input of 2 bytes
    // each, so 0x1FF is FF 01.
    EXPECT_EQ(encode(w), (Bytes{0x51, protocolVersion, 12, 2, 1, 6, 5, 4, 3, 1, 0x10, 5, 4, 3, 1,
                                0xFF, 1, 0x23, 1}));
    w.count = maxWatchInputsPerPacket;
    // Confirmed is moved up with the count, so the largest packet stays valid and its size is the
    // header plus 4 bytes per frame.
    w.confirmed = w.firstFrame + maxWatchInputsPerPacket;
    EXPECT_EQ(encode(w).size(), watchInputsHeaderSize + 4 * maxWatchInputsPerPacket);
    EXPECT_LE(encode(w).size(), maxMessageSize);
    Inputs m;
    m.firstFrame = 0x01020304;
    m.count = 1;
    m.inputs[0] = 0x1FF;
    m.received = 0x05060708;
    m.frame = 0x090A0B0C;
    m.lead = -2;
    m.checkFrame = 0x11121314;
    m.checkHash = 0x2122232425262728u;
    // Offsets here are used by the spoiling cases below: firstFrame at 3, count at 7, received at
    // 8, frame at 12, lead at 16 (-2 is FE FF), checkFrame at 18, checkHash at 22, and inputs from
    // 30.
    EXPECT_EQ(encode(m), (Bytes{0x51, protocolVersion,
                                4,    4,
                                3,    2,
                                1,    1,
                                8,    7,
                                6,    5,
                                0x0C, 0x0B,
                                0x0A, 9,
                                0xFE, 0xFF,
                                0x14, 0x13,
                                0x12, 0x11,
                                0x28, 0x27,
                                0x26, 0x25,
                                0x24, 0x23,
                                0x22, 0x21,
                                0xFF, 0x01}));
}

// Hello, Watch and Refuse are decoded whatever version they carry, so a peer on another version
// can still be read and refused. The spoiling cases show other types of another version are
// refused.
TEST(ProtocolTest, HelloWatchAndRefuseOfAnyProtocolVersionAreRead) {
    for (int version : {0, 2, 99, 255}) {
        const auto v = static_cast<std::uint8_t>(version);
        const std::optional<Message> watch = decode(encode(Watch{v, "v.9.9"}));
        ASSERT_TRUE(watch) << version;
        EXPECT_EQ(std::get<Watch>(*watch).protocol, v);
        const std::optional<Message> hello = decode(encode(Hello{v, "v.9.9"}));
        ASSERT_TRUE(hello) << version;
        EXPECT_EQ(std::get<Hello>(*hello).protocol, v);
        const std::optional<Message> refuse =
            decode(encode(Refuse{v, RefuseReason::versionMismatch, "v.9.9"}));
        ASSERT_TRUE(refuse) << version;
        EXPECT_EQ(std::get<Refuse>(*refuse).protocol, v);
    }
}

// Each case spoils one thing in a valid message; the decoder must refuse it.
TEST(ProtocolTest, AnythingOutOfRangeIsRefused) {
    const Bytes hello = encode(Hello{protocolVersion, "v.1.1"});
    const Bytes welcome = encode(Welcome{"v.1.1", 5});
    const Bytes refuse = encode(Refuse{protocolVersion, RefuseReason::busy, "v.1.1"});
    const Bytes inputs = encode(sampleInputs());
    const Bytes ask = encode(RematchAsk{3, AfterMatchChoice::swapSides});
    const Bytes start = encode(RematchStart{4, 2, 77});
    const Bytes probe = encode(Probe{true, 9, 9});
    const Bytes watch = encode(Watch{protocolVersion, "v.1.1"});
    const Bytes watchMatch = encode(WatchMatch{2, 1, 5});
    const Bytes watchInputs = encode(sampleWatchInputs()); // 2 frames from 500, 520 confirmed
    const Bytes watchAck = encode(WatchAck{3, 400});
    // Copies the valid message, applies one change and returns the copy, so every case starts from
    // an intact encoding.
    auto spoil = [](Bytes b, const std::function<void(Bytes&)>& f) {
        f(b);
        return b;
    };
    // Writes v little-endian at the given offset, matching the layout checked above.
    auto setU32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // "first frame past the limit" sets firstFrame to maxFrameNumber - 2 with a count of 3, so the
    // frames would reach maxFrameNumber + 1. Byte 31 is the high byte of the first input, so
    // OR-ing in 0x02 sets reserved bit 9. In WatchInputs, confirmed 501 is below 500 + 2 frames,
    // and firstFrame 521 lies past 520 confirmed.
    const Case cases[] = {
        {"empty", {}},
        {"header only", {0x51, protocolVersion}},
        {"wrong mark", spoil(inputs, [](Bytes& b) { b[0] = 0x52; })},
        {"unknown type 0", spoil(inputs, [](Bytes& b) { b[2] = 0; })},
        {"unknown type 6", spoil(inputs, [](Bytes& b) { b[2] = 6; })},
        {"unknown type 14", spoil(inputs, [](Bytes& b) { b[2] = 14; })},
        {"inputs of another protocol", spoil(inputs, [](Bytes& b) { b[1] = protocolVersion + 1; })},
        {"welcome of another protocol", spoil(welcome, [](Bytes& b) { b[1] = 0; })},
        {"inputs cut short", Bytes(inputs.begin(), inputs.end() - 1)},
        {"inputs with a byte more", spoil(inputs, [](Bytes& b) { b.push_back(0); })},
        {"count above the limit",
         spoil(inputs, [](Bytes& b) { b[7] = static_cast<std::uint8_t>(maxInputsPerPacket + 1); })},
        {"count larger than the inputs", spoil(inputs, [](Bytes& b) { b[7] = 4; })},
        {"count smaller than the inputs", spoil(inputs, [](Bytes& b) { b[7] = 2; })},
        {"a reserved input bit", spoil(inputs, [](Bytes& b) { b[31] |= 0x02; })},
        {"the top input bit", spoil(inputs, [](Bytes& b) { b.back() |= 0x80; })},
        {"first frame past the limit",
         spoil(inputs, [&](Bytes& b) { setU32(b, 3, maxFrameNumber - 2); })},
        {"received past the limit",
         spoil(inputs, [&](Bytes& b) { setU32(b, 8, maxFrameNumber + 1); })},
        {"frame past the limit", spoil(inputs, [&](Bytes& b) { setU32(b, 12, 0xFFFFFFFFu); })},
        {"check frame past the limit",
         spoil(inputs, [&](Bytes& b) { setU32(b, 18, 0x80000000u); })},
        {"hello without text", spoil(hello,
                                     [](Bytes& b) {
                                         b.resize(4);
                                         b[3] = 0;
                                     })},
        {"hello text longer than said", spoil(hello, [](Bytes& b) { b[3] = 6; })},
        {"hello text shorter than said", spoil(hello, [](Bytes& b) { b[3] = 4; })},
        {"hello text too long", spoil(hello,
                                      [](Bytes& b) {
                                          b[3] = 33;
                                          b.resize(4 + 33, 'x');
                                      })},
        {"hello text with a control byte", spoil(hello, [](Bytes& b) { b[5] = '\n'; })},
        {"hello text with a high byte", spoil(hello, [](Bytes& b) { b[5] = 0xC3; })},
        {"welcome without its seed", Bytes(welcome.begin(), welcome.end() - 9)},
        {"welcome without its input delay", Bytes(welcome.begin(), welcome.end() - 1)},
        {"welcome with an input delay above the most",
         spoil(welcome, [](Bytes& b) { b.back() = maxInputDelay + 1; })},
        {"probe of another protocol", spoil(probe, [](Bytes& b) { b[1] = 1; })},
        {"probe neither ping nor echo", spoil(probe, [](Bytes& b) { b[3] = 2; })},
        {"probe cut short", Bytes(probe.begin(), probe.end() - 1)},
        {"probe with a byte more", spoil(probe, [](Bytes& b) { b.push_back(0); })},
        {"refuse with reason 0", spoil(refuse, [](Bytes& b) { b[3] = 0; })},
        {"refuse with reason 3", spoil(refuse, [](Bytes& b) { b[3] = 3; })},
        {"oversized", Bytes(maxMessageSize + 1, 0x51)},
        {"rematch question of another protocol", spoil(ask, [](Bytes& b) { b[1] = 1; })},
        {"rematch question about match 0", spoil(ask, [](Bytes& b) { b[3] = b[4] = 0; })},
        {"rematch question past the last match", spoil(ask, [](Bytes& b) { b[3] = b[4] = 0xFF; })},
        {"rematch choice 0", spoil(ask, [](Bytes& b) { b[5] = 0; })},
        {"rematch choice 4", spoil(ask, [](Bytes& b) { b[5] = 4; })},
        {"rematch question cut short", Bytes(ask.begin(), ask.end() - 1)},
        {"rematch question with a byte more", spoil(ask, [](Bytes& b) { b.push_back(1); })},
        {"rematch start of another protocol", spoil(start, [](Bytes& b) { b[1] = 1; })},
        {"rematch start of match 1", spoil(start, [](Bytes& b) { b[3] = 1, b[4] = 0; })},
        {"rematch start past the last match", spoil(start, [](Bytes& b) { b[3] = b[4] = 0xFF; })},
        {"rematch start with player 0", spoil(start, [](Bytes& b) { b[5] = 0; })},
        {"rematch start with player 3", spoil(start, [](Bytes& b) { b[5] = 3; })},
        {"rematch start without its seed", Bytes(start.begin(), start.end() - 8)},
        {"rematch start with a byte more", spoil(start, [](Bytes& b) { b.push_back(0); })},
        {"watch without text", Bytes(watch.begin(), watch.begin() + 4)},
        {"watch text longer than said", spoil(watch, [](Bytes& b) { b[3] = 6; })},
        {"watch text with a control byte", spoil(watch, [](Bytes& b) { b[4] = 0x7F; })},
        {"watch with a byte more", spoil(watch, [](Bytes& b) { b.push_back('x'); })},
        {"watched match of another protocol", spoil(watchMatch, [](Bytes& b) { b[1] = 2; })},
        {"watched match 0", spoil(watchMatch, [](Bytes& b) { b[3] = b[4] = 0; })},
        {"watched match past the last", spoil(watchMatch, [](Bytes& b) { b[3] = b[4] = 0xFF; })},
        {"watched match with player 0", spoil(watchMatch, [](Bytes& b) { b[5] = 0; })},
        {"watched match with player 3", spoil(watchMatch, [](Bytes& b) { b[5] = 3; })},
        {"watched match cut short", Bytes(watchMatch.begin(), watchMatch.end() - 1)},
        {"watched match with a byte more", spoil(watchMatch, [](Bytes& b) { b.push_back(0); })},
        {"watched inputs of another protocol", spoil(watchInputs, [](Bytes& b) { b[1] = 2; })},
        {"watched inputs of match 0", spoil(watchInputs, [](Bytes& b) { b[3] = b[4] = 0; })},
        {"watched inputs past the last match",
         spoil(watchInputs, [](Bytes& b) { b[3] = b[4] = 0xFF; })},
        {"watched inputs count above the limit",
         spoil(watchInputs,
               [](Bytes& b) { b[9] = static_cast<std::uint8_t>(maxWatchInputsPerPacket + 1); })},
        {"watched inputs count larger than the inputs",
         spoil(watchInputs, [](Bytes& b) { b[9] = 3; })},
        {"watched inputs count smaller than the inputs",
         spoil(watchInputs, [](Bytes& b) { b[9] = 1; })},
        {"watched inputs past the frames confirmed",
         spoil(watchInputs, [&](Bytes& b) { setU32(b, 10, 501); })},
        {"watched first frame past the frames confirmed",
         spoil(watchInputs, [&](Bytes& b) { setU32(b, 5, 521); })},
        {"watched frames confirmed past the limit",
         spoil(watchInputs, [&](Bytes& b) { setU32(b, 10, maxFrameNumber + 1); })},
        {"watched end neither 0 nor 1", spoil(watchInputs, [](Bytes& b) { b[14] = 2; })},
        {"a reserved bit in a watched input of player 1",
         spoil(watchInputs, [](Bytes& b) { b[16] |= 0x02; })},
        {"a reserved bit in a watched input of player 2",
         spoil(watchInputs, [](Bytes& b) { b.back() |= 0x80; })},
        {"watched inputs cut short", Bytes(watchInputs.begin(), watchInputs.end() - 1)},
        {"watched inputs with a byte more", spoil(watchInputs, [](Bytes& b) { b.push_back(0); })},
        {"watch acknowledgement of another protocol", spoil(watchAck, [](Bytes& b) { b[1] = 2; })},
        {"watch acknowledgement of match 0", spoil(watchAck, [](Bytes& b) { b[3] = b[4] = 0; })},
        {"watch acknowledgement past the last match",
         spoil(watchAck, [](Bytes& b) { b[3] = b[4] = 0xFF; })},
        {"watch acknowledgement past the frame limit",
         spoil(watchAck, [&](Bytes& b) { setU32(b, 5, maxFrameNumber + 1); })},
        {"watch acknowledgement cut short", Bytes(watchAck.begin(), watchAck.end() - 1)},
        {"watch acknowledgement with a byte more",
         spoil(watchAck, [](Bytes& b) { b.push_back(0); })},
    };
    // Each case must yield nullopt. A decoder that accepted any of them would hand on a message
    // that breaks a range the other tests rely on.
    for (const Case& c : cases)
        EXPECT_FALSE(decode(c.bytes)) << c.what;
}

// The encoder throws invalid_argument for the same values the decoder refuses, so no message the
// decoder would reject can be built. RematchStart must name match 2 or later and player 1 or 2.
// WatchInputs must keep confirmed at least firstFrame + count.
TEST(ProtocolTest, TheEncoderRefusesWhatCannotTravel) {
    EXPECT_THROW(encode(Hello{protocolVersion, ""}), std::invalid_argument);
    EXPECT_THROW(encode(Hello{protocolVersion, std::string(33, 'x')}), std::invalid_argument);
    EXPECT_THROW(encode(Welcome{"tab\there", 1}), std::invalid_argument);
    EXPECT_THROW(encode(Welcome{"v", 1, maxInputDelay + 1}), std::invalid_argument);
    Inputs m;
    m.count = maxInputsPerPacket + 1;
    EXPECT_THROW(encode(m), std::invalid_argument);
    EXPECT_THROW(encode(RematchAsk{0, AfterMatchChoice::keepSides}), std::invalid_argument);
    EXPECT_THROW(encode(RematchAsk{1, AfterMatchChoice{4}}), std::invalid_argument);
    EXPECT_THROW(encode(RematchStart{1, 1, 0}), std::invalid_argument);
    EXPECT_THROW(encode(RematchStart{maxMatchNumber + 1, 1, 0}), std::invalid_argument);
    EXPECT_THROW(encode(RematchStart{2, 0, 0}), std::invalid_argument);
    EXPECT_THROW(encode(Watch{protocolVersion, ""}), std::invalid_argument);
    EXPECT_THROW(encode(WatchMatch{0, 1, 0}), std::invalid_argument);
    EXPECT_THROW(encode(WatchMatch{1, 3, 0}), std::invalid_argument);
    EXPECT_THROW(encode(WatchAck{0, 0}), std::invalid_argument);
    EXPECT_THROW(encode(WatchAck{1, maxFrameNumber + 1}), std::invalid_argument);
    WatchInputs w = sampleWatchInputs();
    w.count = maxWatchInputsPerPacket + 1;
    EXPECT_THROW(encode(w), std::invalid_argument);
    w = sampleWatchInputs();
    w.confirmed = w.firstFrame + 1; // fewer than the frames it carries
    EXPECT_THROW(encode(w), std::invalid_argument);
    w = sampleWatchInputs();
    // 0x200 is bit 9 of player 2's second input, outside the nine bits an input may use.
    w.inputs[1][1] = 0x200;
    EXPECT_THROW(encode(w), std::invalid_argument);
    w = sampleWatchInputs();
    w.match = 0;
    EXPECT_THROW(encode(w), std::invalid_argument);
}

} // namespace
} // namespace quorvane::net
