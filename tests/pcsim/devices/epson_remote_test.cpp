// The Epson-like printer answers only the exact byte sequences of remote mode.
#include <gtest/gtest.h>

#include <cstring>

#include "pcsim/devices/epson_remote.h"
#include "tests/unit/row_name.h"

namespace {

using namespace pcsim::devices;

// strlen stops at the first zero byte, so a reply containing 0x00 has to be built as a vector
// instead, as the reset test does.
std::vector<uint8_t> bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// No RS reply is set, so a reset sent to this printer goes unanswered. Tests change single fields
// of the returned copy before building a printer.
epson_settings answering() {
    epson_settings s;
    s.replies.iq = bytes("IQ:3C32281E;");
    s.replies.st = bytes("@BDC ST\r\nST:01;IQ:0A0B0C0D;");
    return s;
}

// The whole vector goes in as one receive call, and one call is judged as one complete sequence;
// the cut and joined cases depend on that.
epson_judgement send(epson_printer& p, const std::vector<uint8_t>& b) { return p.receive(b.data(), b.size()); }

// Taking removes the bytes from the queue. 511 is more than these tests ever leave queued, so one
// call drains it.
std::string reply(epson_printer& p) {
    const auto r = p.take_reply(511);
    return std::string(r.begin(), r.end());
}

TEST(EpsonRemote, SequencesHaveTheLengthsOfTheProtocol) {
    EXPECT_EQ(EPSON_EXIT_PACKET_MODE.size(), 31u);
    EXPECT_EQ(EPSON_INK_QUANTITY.size(), 32u);
    EXPECT_EQ(EPSON_STATUS.size(), 33u);
    EXPECT_EQ(EPSON_RESET.size(), 32u);
}

// The sequences spelt out as text and control bytes, apart from the tables they are kept in.
std::vector<uint8_t> spelt(std::initializer_list<std::string> pieces) {
    std::vector<uint8_t> out;
    for (const std::string& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

const std::string ESC = "\x1B";
// A plain "\0" literal would convert to an empty string, because conversion from a C string ends
// at the first zero; the count constructor gives one real zero byte.
const std::string Z = std::string(1, '\0');

// ESC "@", ESC "(R" 08 00, 00 "REMOTE1", the command, then 1B 00 00 00, three times 1B 00, ESC "@".
std::vector<uint8_t> remote(const std::string& command) {
    // 08 00 is a count, low byte first, of the eight bytes after it: one zero and the seven of
    // REMOTE1. The frame puts 27 bytes around the command, so the five bytes of IQ give 32 and the
    // six of ST give 33.
    return spelt({ESC, "@", ESC, "(R", "\x08", Z, Z, "REMOTE1", command, ESC, Z, Z, Z, ESC, Z, ESC, Z, ESC, Z, ESC, "@"});
}

TEST(EpsonRemote, SequencesAreTheProtocolsBytes) {
    EXPECT_EQ(EPSON_EXIT_PACKET_MODE,
              spelt({"\x01", "@", Z, Z, Z, ESC, "\x01", "@EJL 1284.4", "\n", "@EJL     ", "\n", ESC, "@"}));
    EXPECT_EQ(EPSON_INK_QUANTITY, remote(std::string("IQ\x01") + Z + "\x01"));
    EXPECT_EQ(EPSON_STATUS, remote(std::string("ST\x02") + Z + Z + "\x01"));
    EXPECT_EQ(EPSON_RESET, remote(std::string("RS\x01") + Z + "\x01"));
}

TEST(EpsonRemote, EachWellFormedRequestIsAnswered) {
    epson_printer p(answering());
    EXPECT_EQ(send(p, EPSON_EXIT_PACKET_MODE).verdict, epson_verdict::exit_packet_mode);
    EXPECT_EQ(p.pending(), 0u);
    EXPECT_EQ(send(p, EPSON_INK_QUANTITY).verdict, epson_verdict::ink_quantity);
    EXPECT_EQ(reply(p), "IQ:3C32281E;");
    EXPECT_EQ(send(p, EPSON_STATUS).verdict, epson_verdict::status);
    EXPECT_EQ(reply(p), "@BDC ST\r\nST:01;IQ:0A0B0C0D;");
}

struct sequence_case {
    const char* name;
    const std::vector<uint8_t>* sequence;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// struct; otherwise a failure shows the struct as raw bytes.
void PrintTo(const sequence_case& c, std::ostream* os) { *os << c.name; }

class EpsonRemoteFrame : public testing::TestWithParam<sequence_case> {};

// Every byte of the frame, each with three of its bits flipped in turn.
TEST_P(EpsonRemoteFrame, WithAnyOneWrongByteGetsNoAnswer) {
    const std::vector<uint8_t>& sequence = *GetParam().sequence;
    for (size_t i = 0; i < sequence.size(); ++i) {
        for (const uint8_t flip : {0x01, 0x20, 0x80}) {
            epson_settings s = answering();
            // With an RS reply set as well, each of the three remote requests would leave bytes
            // pending if it were accepted by mistake.
            s.replies.rs = bytes("RS:01;");
            epson_printer p(s);
            std::vector<uint8_t> wrong = sequence;
            // Flipping a bit always changes the byte: 0x20 turns 'R' (0x52) into 'r' (0x72), and
            // 0x01 turns 0x00 into 0x01.
            wrong[i] ^= flip;
            const epson_judgement j = send(p, wrong);
            ASSERT_EQ(j.verdict, epson_verdict::rejected) << "byte " << i << " of a " << sequence.size() << "-byte sequence";
            ASSERT_EQ(p.pending(), 0u) << "byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EpsonRemoteFrame, testing::Values(
    sequence_case{"ink_quantity", &EPSON_INK_QUANTITY},
    sequence_case{"status", &EPSON_STATUS},
    sequence_case{"reset", &EPSON_RESET},
    sequence_case{"exit_packet_mode", &EPSON_EXIT_PACKET_MODE}), row_name());

TEST(EpsonRemote, ASequenceCutShortSplitOrRunOnIsRejected) {
    epson_printer p(answering());
    // The IQ command ends at byte 20, so head is the opening with its full command and tail is the
    // 12 closing bytes. The printer must not join them across two calls.
    const std::vector<uint8_t> head(EPSON_INK_QUANTITY.begin(), EPSON_INK_QUANTITY.begin() + 20);
    const std::vector<uint8_t> tail(EPSON_INK_QUANTITY.begin() + 20, EPSON_INK_QUANTITY.end());
    EXPECT_EQ(send(p, head).verdict, epson_verdict::rejected);
    EXPECT_EQ(send(p, tail).verdict, epson_verdict::rejected);
    std::vector<uint8_t> both = EPSON_EXIT_PACKET_MODE;
    both.insert(both.end(), EPSON_INK_QUANTITY.begin(), EPSON_INK_QUANTITY.end());
    EXPECT_EQ(send(p, both).verdict, epson_verdict::rejected);
    EXPECT_EQ(send(p, {}).verdict, epson_verdict::rejected);
    EXPECT_EQ(p.pending(), 0u);
}

TEST(EpsonRemote, RejectionNamesTheFirstWrongByte) {
    std::vector<uint8_t> wrong = EPSON_STATUS;
    wrong[18] = 0x01;   // the ST parameter length high byte
    // Byte numbers count from 0. IQ and RS already differ from this input at byte 15, so the note
    // has to be measured against ST, which matches longest.
    const epson_judgement j = epson_classify(wrong.data(), wrong.size());
    EXPECT_EQ(j.note, "rejected: byte 18 is 01, remote ST has 00 there");
}

TEST(EpsonRemote, PacketModePrinterAnswersOnlyAfterTheExitSequence) {
    epson_settings s = answering();
    s.packet_mode = true;
    epson_printer p(s);
    EXPECT_EQ(send(p, EPSON_INK_QUANTITY).answered, false);
    EXPECT_EQ(send(p, EPSON_STATUS).answered, false);
    EXPECT_EQ(p.pending(), 0u);
    send(p, EPSON_EXIT_PACKET_MODE);
    EXPECT_EQ(send(p, EPSON_INK_QUANTITY).answered, true);
    EXPECT_EQ(reply(p), "IQ:3C32281E;");
}

TEST(EpsonRemote, SilentPrinterWakesAtTheResetAndAnswersTheNewReplies) {
    epson_settings s = answering();
    s.silent_until_reset = true;
    // At the reset this set replaces the earlier one and is not merged into it: st stays unset
    // here, so ST falls silent although answering() configured it.
    s.after_reset = epson_replies{};
    s.after_reset->iq = std::vector<uint8_t>{0x00, 'I', 'Q', ':', '1', '0', ';'};
    epson_printer p(s);
    send(p, EPSON_EXIT_PACKET_MODE);
    EXPECT_FALSE(send(p, EPSON_INK_QUANTITY).answered);
    EXPECT_FALSE(send(p, EPSON_STATUS).answered);
    EXPECT_FALSE(send(p, EPSON_RESET).answered);   // no RS reply is configured
    EXPECT_TRUE(send(p, EPSON_INK_QUANTITY).answered);
    const auto r = p.take_reply(511);
    EXPECT_EQ(r, (std::vector<uint8_t>{0x00, 'I', 'Q', ':', '1', '0', ';'}));
    EXPECT_FALSE(send(p, EPSON_STATUS).answered);  // after the reset ST has no reply
}

TEST(EpsonRemote, RepliesQueueAndAreTakenInPieces) {
    epson_printer p(answering());
    send(p, EPSON_INK_QUANTITY);
    send(p, EPSON_INK_QUANTITY);
    // Two 12-byte replies make 24 queued bytes. Taking 5 leaves 19, and the next take runs across
    // the border between the replies.
    const auto first = p.take_reply(5);
    EXPECT_EQ(std::string(first.begin(), first.end()), "IQ:3C");
    EXPECT_EQ(reply(p), "32281E;IQ:3C32281E;");
    EXPECT_EQ(p.take_reply(511).size(), 0u);
}

TEST(EpsonRemote, AnEmptyReplyIsQueuedAsNothing) {
    epson_settings s;
    // An empty reply differs from an unset one: IQ counts as answered with nothing pending, while
    // ST, left unset, is not answered.
    s.replies.iq = std::vector<uint8_t>{};
    epson_printer p(s);
    EXPECT_TRUE(send(p, EPSON_INK_QUANTITY).answered);
    EXPECT_EQ(p.pending(), 0u);
    EXPECT_FALSE(send(p, EPSON_STATUS).answered);
}

}  // namespace
