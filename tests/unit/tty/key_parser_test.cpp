// The real terminal's keyboard without a terminal: bytes as a terminal sends them, split into
// keys and characters, and those into DOS key pairs.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tty/tty_keys.h"

namespace inkpeek::tty {

// GoogleTest finds this printer by argument-dependent lookup on KeyInput, so it has to stand in
// inkpeek::tty itself; in the unnamed namespace below the lookup would miss it. A failed
// comparison then shows "char U+1b" for an ESC in place of raw bytes. std::dec is needed because
// std::hex stays set on the stream after the write.
void PrintTo(const KeyInput& in, std::ostream* os) {
  if (in.isKeyCode) {
    *os << "key " << in.value;
  } else {
    *os << "char U+" << std::hex << in.value << std::dec;
  }
}

namespace {

using Inputs = std::vector<KeyInput>;

KeyInput K(KeyCode code) {
  return KeyInput::Key(code);
}
KeyInput C(char32_t c) {
  return KeyInput::Char(c);
}
// Counts on the function key codes following one another in KeyCode: F(1) is kF1 plus 0 and F(10)
// is kF1 plus 9. A code put between them would make the expected values below wrong.
KeyInput F(int n) {
  return KeyInput::Key(static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + n - 1));
}

// The key strings of an xterm entry, as the terminal reads them from terminfo.
std::vector<KeySequence> XtermKeys() {
  // The cursor keys stand here only in their SS3 form, such as ESC O A for Up, so the cases with
  // ESC [ A show what the parser knows without the entry. Changing a string here changes what
  // those cases prove.
  return TerminfoKeySequences({
      {"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"},   {"kcub1", "\x1bOD"},  {"kcuf1", "\x1bOC"},
      {"khome", "\x1bOH"},  {"kend", "\x1bOF"},    {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},
      {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"},  {"kf1", "\x1bOP"},    {"kf5", "\x1b[15~"},
      {"kf10", "\x1b[21~"}, {"kf13", "\x1b[1;2P"}, {"kbs", "\x7f"},      {"kcbt", "\x1b[Z"},
      {"kent", "\x1bOM"},   {"kb2", "\x1bOu"},     {"kbeg", "\x1bOE"},   {"kmous", "\x1b[<"},
      {"ka1", "\x1bOw"},    {"kc3", "\x1bOs"},     {"kri", "\x1b[1;2A"},
  });
}

using Pastes = std::vector<std::u32string>;

// An input as read; the text of a paste goes to `pastes`.
void Take(KeyParser& parser, KeyInput in, Inputs& out, Pastes* pastes) {
  out.push_back(in);
  // The text is fetched as soon as its kPaste is seen, before another Next(), so that each text is
  // paired with its own input when pastes follow one another. With no `pastes` the text is left in
  // the parser.
  if (pastes != nullptr && in == K(KeyCode::kPaste)) pastes->push_back(parser.TakePaste());
}

// Everything the bytes make when they all arrive at once and nothing follows them.
Inputs ParseAll(KeyParser& parser, const std::string& bytes, Pastes* pastes = nullptr) {
  // An empty string adds nothing: ParseByteByByte and the escape test pass one to drain what the
  // parser still holds.
  parser.Feed(bytes);
  Inputs out;
  for (;;) {
    // A plain Next() gives an input only when the bytes settle it. When it gives none, Holding()
    // tells the two reasons apart: nothing is left, or what is left could still grow into
    // something longer.
    if (std::optional<KeyInput> in = parser.Next()) {
      Take(parser, *in, out, pastes);
    } else if (!parser.Holding()) {
      return out;
    } else if (std::optional<KeyInput> late = parser.Next(true)) {
      // Next(true) stands for the escape delay running out. It gives one input, and the loop then
      // goes back to plain Next(): ESC [ 1 ; 5 gives ESC here and the other four characters on
      // later rounds. It may also give nothing, as for a character cut short, and the loop then
      // ends only if the parser no longer holds those bytes.
      Take(parser, *late, out, pastes);
    }
  }
}

// The same bytes one read each, each read taken as far as it goes before the next arrives.
Inputs ParseByteByByte(KeyParser& parser, const std::string& bytes, Pastes* pastes = nullptr) {
  Inputs out;
  for (char b : bytes) {
    // Built with a count, so that a zero byte is fed as one byte; a C string would end before it.
    parser.Feed(std::string(1, b));
    while (std::optional<KeyInput> in = parser.Next()) Take(parser, *in, out, pastes);
  }
  // Only here does the delay run out. Between the bytes above plain Next() is used, so an ESC
  // waits for its sequence instead of being given up at once.
  Inputs rest = ParseAll(parser, "", pastes);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// One script of bytes and what must come of it, the same for both ways of feeding.
struct ParseCase {
  const char* what;
  std::string bytes;
  Inputs inputs;
};

TEST(KeyParserTest, SequencesAndCharactersWholeAndSplitIntoSingleBytes) {
  // Some rows depend on XtermKeys(): 0x7f is kBackspace because the entry's kbs says so, while
  // 0x08 stays character 8. In ESC [ 1 ESC [ A the second ESC cannot belong to the first sequence,
  // so ESC, [ and 1 come out singly and Up is still read. The row of control keys gives its
  // length, 6, so that the zero byte at its end is kept.
  const std::vector<ParseCase> cases = {
      {"the entry's cursor key", "\x1bOA", {K(KeyCode::kUp)}},
      {"the CSI form the entry lacks",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {K(KeyCode::kUp), K(KeyCode::kDown), K(KeyCode::kRight), K(KeyCode::kLeft)}},
      {"home and end, CSI and SS3",
       "\x1b[H\x1b[F\x1bOH\x1bOF",
       {K(KeyCode::kHome), K(KeyCode::kEnd), K(KeyCode::kHome), K(KeyCode::kEnd)}},
      {"VT220 editing keys",
       "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {K(KeyCode::kHome), K(KeyCode::kInsert), K(KeyCode::kDelete), K(KeyCode::kEnd),
        K(KeyCode::kPageUp), K(KeyCode::kPageDown)}},
      {"rxvt home and end", "\x1b[7~\x1b[8~", {K(KeyCode::kHome), K(KeyCode::kEnd)}},
      {"F1-F4 as SS3 and as xterm CSI", "\x1bOP\x1bOS\x1b[1P", {F(1), F(4), F(1)}},
      {"VT220 function keys", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {F(1), F(5), F(6), F(10)}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {F(1), F(5)}},
      {"F11, F12 and the entry's F13 are keys of no use",
       "\x1b[23~\x1b[24~\x1b[1;2P",
       {K(KeyCode::kOther), K(KeyCode::kOther), K(KeyCode::kOther)}},
      {"modified keys are read whole",
       "\x1b[1;5A\x1b[3;2~\x1bO5P\x1b[1;2Ax",
       {K(KeyCode::kOther), K(KeyCode::kOther), K(KeyCode::kOther), K(KeyCode::kOther), C(U'x')}},
      {"rxvt's shifted editing key", "\x1b[2$a", {K(KeyCode::kOther), C(U'a')}},
      {"back-tab, keypad enter, keypad centre",
       "\x1b[Z\x1bOM\x1bOu",
       {K(KeyCode::kBackTab), K(KeyCode::kEnter), K(KeyCode::kCentre)}},
      {"the entry's begin key has no use", "\x1bOE", {K(KeyCode::kOther)}},
      {"application keypad",
       "\x1bOw\x1bOs\x1bOx\x1bOp\x1bOn\x1bOj\x1bOm",
       {K(KeyCode::kHome), K(KeyCode::kPageDown), K(KeyCode::kUp), K(KeyCode::kInsert),
        K(KeyCode::kDelete), C(U'*'), C(U'-')}},
      {"a mouse report is one input, not a key and text",
       "\x1b[<0;12;5Mq",
       {K(KeyCode::kOther), C(U'q')}},
      {"a paste's end mark with no paste, and a private reply",
       "\x1b[201~\x1b[?1;2c",
       {K(KeyCode::kOther), K(KeyCode::kOther)}},
      {"the entry's backspace", "\x7f\x08", {K(KeyCode::kBackspace), C(8)}},
      {"control keys are keys, not signals",
       std::string("\x03\x1a\x13\x11\r\0", 6),
       {C(3), C(26), C(19), C(17), C(13), C(0)}},
      {"ESC before a letter: Alt for the decoder", "\x1bx", {C(27), C(U'x')}},
      {"ESC before a key sequence", "\x1b\x1b[A", {C(27), K(KeyCode::kUp)}},
      {"ESC before an ESC", "\x1b\x1b", {C(27), C(27)}},
      {"text around a key", "a\x1b[Bb", {C(U'a'), K(KeyCode::kDown), C(U'b')}},
      {"a broken sequence does not take the key after it",
       "\x1b[1\x1b[A",
       {C(27), C(U'['), C(U'1'), K(KeyCode::kUp)}},
      {"UTF-8 of every length",
       "e\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       {C(U'e'), C(U'\u00e9'), C(U'\u20ac'), C(U'\U0001F600')}},
  };
  for (const ParseCase& c : cases) {
    // A new parser for each way of feeding, so that bytes held over from one run cannot change the
    // next. `true` selects UTF-8; the single-byte tests pass false and a table.
    KeyParser whole(XtermKeys(), true);
    EXPECT_EQ(ParseAll(whole, c.bytes), c.inputs) << c.what;
    KeyParser split(XtermKeys(), true);
    // A read may end anywhere inside a sequence, and the cut must not show in the result.
    EXPECT_EQ(ParseByteByByte(split, c.bytes), c.inputs) << c.what << ", one byte a read";
  }
}

// The delay is not measured here: passing true to Next() tells the parser that it is over.
TEST(KeyParserTest, EscapeWaitsForTheRestOnlyUntilTheDelayIsOver) {
  KeyParser parser(XtermKeys(), true);

  // Esc alone: nothing until the escape delay has passed without more bytes.
  parser.Feed("\x1b");
  EXPECT_EQ(parser.Next(), std::nullopt);
  EXPECT_TRUE(parser.Holding());
  EXPECT_EQ(parser.Next(true), C(27));
  EXPECT_FALSE(parser.Holding());

  // The rest of a key within the delay.
  parser.Feed("\x1bO");
  // ESC O begins the entry's ESC O A, so it is neither Alt+O nor a key yet.
  EXPECT_EQ(parser.Next(), std::nullopt);
  parser.Feed("A");
  EXPECT_EQ(parser.Next(), K(KeyCode::kUp));

  // Alt+O: no key follows, so ESC and the letter.
  parser.Feed("\x1bO");
  EXPECT_EQ(parser.Next(), std::nullopt);
  EXPECT_EQ(parser.Next(true), C(27));
  // Giving up covers the ESC alone; the O comes from a plain Next() without another wait.
  EXPECT_EQ(parser.Next(), C(U'O'));

  // An unfinished CSI sequence given up: ESC, then what came after it as typed.
  parser.Feed("\x1b[1;5");
  EXPECT_EQ(parser.Next(), std::nullopt);
  EXPECT_EQ(parser.Next(true), C(27));
  // The parentheses around Inputs keep the macro from taking the commas between the braces for its
  // own.
  EXPECT_EQ(ParseAll(parser, ""), (Inputs{C(U'['), C(U'1'), C(U';'), C(U'5')}));
}

TEST(KeyParserTest, InvalidUtf8IsDroppedWithoutHoldingUpWhatFollows) {
  // The letter stands in a literal of its own because a hex escape takes in all the hex digits
  // that follow: in one literal \x80a would be a single escape. C0 AF and E0 80 AF both spell
  // U+002F with more bytes than it needs, ED A0 80 is U+D800, and F4 90 80 80 comes to U+110000,
  // one past the last code point.
  const std::vector<ParseCase> cases = {
      {"stray continuation byte",
       "\x80"
       "a",
       {C(U'a')}},
      {"overlong two bytes",
       "\xc0\xaf"
       "a",
       {C(U'a')}},
      {"overlong three bytes",
       "\xe0\x80\xaf"
       "a",
       {C(U'a')}},
      {"surrogate",
       "\xed\xa0\x80"
       "a",
       {C(U'a')}},
      {"past U+10FFFF",
       "\xf4\x90\x80\x80"
       "a",
       {C(U'a')}},
      {"bytes that start nothing",
       "\xf5\xfe\xff"
       "a",
       {C(U'a')}},
      {"cut short by a letter",
       "\xe2\x82"
       "a",
       {C(U'a')}},
      {"cut short by a key", "\xc3\x1b[A", {K(KeyCode::kUp)}},
      {"cut short at the end", "a\xe2\x82", {C(U'a')}},
  };
  for (const ParseCase& c : cases) {
    KeyParser whole(XtermKeys(), true);
    EXPECT_EQ(ParseAll(whole, c.bytes), c.inputs) << c.what;
    // Dropped bytes must leave the parser as well, or it would go on reporting unfinished input.
    EXPECT_FALSE(whole.Holding()) << c.what;
    KeyParser split(XtermKeys(), true);
    EXPECT_EQ(ParseByteByByte(split, c.bytes), c.inputs) << c.what << ", one byte a read";
  }

  // A character split over two reads is waited for.
  KeyParser parser(XtermKeys(), true);
  parser.Feed("\xe2\x82");
  EXPECT_EQ(parser.Next(), std::nullopt);
  // The three bytes carry 2, 02 and 2C: 0x2000 + 0x80 + 0x2C = 0x20AC.
  parser.Feed("\xac");
  EXPECT_EQ(parser.Next(), C(U'\u20ac'));
}

TEST(KeyParserTest, SingleByteLocaleTakesEachByteAsTheLocaleSaysOrDropsIt) {
  // Entry i is the character for byte 0x80 + i, so 0xE9 is at 0x69. The braces set the other
  // entries to zero, which marks a byte with no character. Bytes below 0x80, such as z, have no
  // entry and need none.
  std::array<char32_t, 128> latin1{};
  latin1[0xE9 - 0x80] = U'\u00e9';
  latin1[0xC3 - 0x80] = U'\u00c3';
  latin1[0xA9 - 0x80] = U'\u00a9';
  KeyParser parser(XtermKeys(), false, latin1);
  // 0x80 stands for nothing; what would be UTF-8 for e-acute is two characters here.
  EXPECT_EQ(ParseAll(parser, "\xe9\x80\xc3\xa9z"),
            (Inputs{C(U'\u00e9'), C(U'\u00c3'), C(U'\u00a9'), C(U'z')}));
}

TEST(KeyParserTest, TheTerminalsOwnStringsComeFirst) {
  // An old terminal: Left is a backspace, F1 starts with a control key.
  KeyParser parser(
      TerminfoKeySequences({{"kcub1", "\x08"}, {"kf1", "\x01@\r"}, {"khome", "\x1b[1~"}}), true);
  // Without an entry for it 0x08 would be character 8, as in the first test; here the terminal's
  // string wins. The @ and the carriage return are part of F1 and make no characters of their own.
  EXPECT_EQ(ParseAll(parser, "\x08\x01@\r\x1b[1~"),
            (Inputs{K(KeyCode::kLeft), F(1), K(KeyCode::kHome)}));

  // Ctrl-A alone waits for the rest of F1, then is itself.
  parser.Feed("\x01");
  // Waiting is not for ESC alone: a byte that begins one of the entry's strings is held too.
  EXPECT_EQ(parser.Next(), std::nullopt);
  EXPECT_EQ(parser.Next(true), C(1));
}

TEST(KeyParserTest, TerminfoNamesToKeys) {
  const std::vector<KeySequence> keys = TerminfoKeySequences({{"kcuu1", "\x1bOA"},
                                                              {"kf13", "\x1b[1;2P"},
                                                              {"kmous", "\x1b[M"},
                                                              {"kbs", ""},
                                                              {"kf10", "\x1b[21~"}});
  // Of five names three come back, in the order given; kmous and kbs are left out. kf13 is kept as
  // kOther, so that its bytes are read as one input and not as text. ASSERT stops the test before
  // the indexes below could go past the end.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].bytes, "\x1bOA");
  EXPECT_EQ(keys[0].code, KeyCode::kUp);
  EXPECT_EQ(keys[1].code, KeyCode::kOther);
  EXPECT_EQ(keys[2].code, KeyCode::kF10);
}

// ---- Bracketed paste: the text between the marks is one input, never keys ----

struct PasteCase {
  const char* what;
  std::string bytes;
  Inputs inputs;
  // One text for each kPaste in `inputs`, in the same order.
  Pastes pastes;
};

TEST(KeyParserTest, PastedTextIsOneInputWholeAndSplitIntoSingleBytes) {
  const KeyInput paste = K(KeyCode::kPaste);
  // Inside a paste only the full end mark counts. ESC [ 2 0 x breaks off at the x and stays text,
  // and so does a second start mark: pastes do not nest. In the last row ESC [ 2 0 could still
  // become the end mark, and giving up turns it into text too.
  const std::vector<PasteCase> cases = {
      {"one line", "\x1b[200~hello\x1b[201~", {paste}, {U"hello"}},
      {"several lines, then a key",
       "\x1b[200~one\r\ntwo\rthree\n\x1b[201~x",
       {paste, C(U'x')},
       {U"one\r\ntwo\rthree\n"}},
      {"keys before and after",
       "a\x1b[200~b\x1b[201~\x1b[A",
       {C(U'a'), paste, K(KeyCode::kUp)},
       {U"b"}},
      {"key sequences, control bytes and a broken end mark inside are text",
       "\x1b[200~\x1b[A\x03\x7f\x1b\x1b[20x\x1b[200~\x1b[201~",
       {paste},
       {U"\x1b[A\x03\x7f\x1b\x1b[20x\x1b[200~"}},
      {"UTF-8 characters, a byte that is none dropped",
       "\x1b[200~\xc3\xa9\xff\xe2\x82\xac\xf0\x9f\x98\x80\x1b[201~",
       {paste},
       {U"\u00e9\u20ac\U0001F600"}},
      {"an empty paste, and two in a row",
       "\x1b[200~\x1b[201~\x1b[200~z\x1b[201~",
       {paste, paste},
       {U"", U"z"}},
      {"an end that never comes: what came, once given up",
       "\x1b[200~abc\x1b[20",
       {paste},
       {U"abc\x1b[20"}},
  };
  for (const PasteCase& c : cases) {
    KeyParser whole(XtermKeys(), true);
    Pastes wholePastes;
    EXPECT_EQ(ParseAll(whole, c.bytes, &wholePastes), c.inputs) << c.what;
    // Filled by the ParseAll call above, so this check has to follow it.
    EXPECT_EQ(wholePastes, c.pastes) << c.what;
    KeyParser split(XtermKeys(), true);
    Pastes splitPastes;
    EXPECT_EQ(ParseByteByByte(split, c.bytes, &splitPastes), c.inputs)
        << c.what << ", one byte a read";
    EXPECT_EQ(splitPastes, c.pastes) << c.what << ", one byte a read";
  }
}

TEST(KeyParserTest, APasteWaitsForItsEndMarkUntilGivenUp) {
  KeyParser parser(XtermKeys(), true);
  parser.Feed("\x1b[200~line\r");
  EXPECT_EQ(parser.Next(), std::nullopt);
  // The start mark has been recognised though no input came out, which tells this wait from one
  // for the rest of a key.
  EXPECT_TRUE(parser.InPaste());
  EXPECT_TRUE(parser.Holding());
  // Half an end mark waits for the rest of it.
  parser.Feed("\x1b[20");
  EXPECT_EQ(parser.Next(), std::nullopt);
  parser.Feed("1~q");
  // The q arrived in the same read as the end of the mark, yet it stays out of the text and
  // follows as a key.
  EXPECT_EQ(parser.Next(), K(KeyCode::kPaste));
  EXPECT_EQ(parser.TakePaste(), U"line\r");
  EXPECT_FALSE(parser.InPaste());
  EXPECT_EQ(parser.Next(), C(U'q'));

  // Given up: the paste ends with what came, and what comes next is typed again.
  parser.Feed("\x1b[200~a\xe2\x82");
  EXPECT_EQ(parser.Next(), std::nullopt);
  // E2 82 begins a character that never finished, so it is dropped and the text is the a alone.
  EXPECT_EQ(parser.Next(true), K(KeyCode::kPaste));
  EXPECT_EQ(parser.TakePaste(), U"a");
  EXPECT_FALSE(parser.Holding());
  parser.Feed("\r");
  EXPECT_EQ(parser.Next(), C(U'\r'));
}

TEST(KeyParserTest, APasteLongerThanAnyLineIsCutAndTheKeysAfterItStillCome) {
  KeyParser parser(XtermKeys(), true);
  // 500 characters over the limit, with a carriage return after them inside the marks. The parser
  // must go on looking for the end mark once it stops keeping text; if it left the paste at the
  // limit, the rest would come out as typed keys, the return among them.
  const std::string text(kMaxPastedChars + 500, 'x');
  Pastes pastes;
  EXPECT_EQ(ParseAll(parser, "\x1b[200~" + text + "\r\x1b[201~\r", &pastes),
            (Inputs{K(KeyCode::kPaste), C(U'\r')}));
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0], std::u32string(kMaxPastedChars, U'x'));
  // The part cut off must not stay behind in the parser either.
  EXPECT_EQ(parser.Held(), 0u);
}

TEST(KeyParserTest, APasteInASingleByteLocaleIsReadAsItsTyping) {
  std::array<char32_t, 128> latin1{};
  latin1[0xE9 - 0x80] = U'\u00e9';
  KeyParser parser(XtermKeys(), false, latin1);
  Pastes pastes;
  // 0x80 has no character in this table and is dropped from a paste just as from typing, so the
  // six bytes between the marks give five characters.
  EXPECT_EQ(ParseAll(parser, "\x1b[200~caf\xe9\x80!\x1b[201~", &pastes),
            Inputs{K(KeyCode::kPaste)});
  EXPECT_EQ(pastes, Pastes{U"caf\u00e9!"});
}

// `next` is the input that follows `in`, if there is one. An empty `key` means that the input
// makes no key, and `usedNext` says that `next` went into the key and is not to be decoded again.
struct DecodeCase {
  KeyInput in;
  std::optional<KeyInput> next;
  std::optional<Key> key;
  bool usedNext;
};

TEST(DecodeInputTest, InputsToDosKeyPairs) {
  // A key is a pair: a character and 0, or 0 and a DOS scan code. F1 to F10 run from 59 to 68, so
  // F(n) gives 58 + n. ESC and x make Alt-X, 0 and 45, and use up both inputs; ESC and [ make no
  // such key, so ESC stands alone and the [ is left for the next call.
  const std::vector<DecodeCase> cases = {
      {K(KeyCode::kUp), std::nullopt, Key{0, 72}, false},
      {K(KeyCode::kPageDown), std::nullopt, Key{0, 81}, false},
      {K(KeyCode::kCentre), std::nullopt, Key{0, 76}, false},
      {K(KeyCode::kBackTab), std::nullopt, Key{0, 15}, false},
      {F(1), std::nullopt, Key{0, 59}, false},
      {F(10), std::nullopt, Key{0, 68}, false},
      {K(KeyCode::kEnter), std::nullopt, Key{13, 0}, false},
      {K(KeyCode::kBackspace), std::nullopt, Key{8, 0}, false},
      {K(KeyCode::kOther), std::nullopt, std::nullopt, false},
      // A paste's text goes to a reader that asks for it; it is no key.
      {K(KeyCode::kPaste), std::nullopt, std::nullopt, false},
      {C(27), K(KeyCode::kPaste), Key{27, 0}, false},
      {C(27), std::nullopt, Key{27, 0}, false},
      {C(27), C(U'x'), Key{0, 45}, true},
      {C(27), C(U'Q'), Key{0, 16}, true},
      {C(27), C(U'0'), Key{0, 129}, true},
      {C(27), C(U'['), Key{27, 0}, false},
      {C(27), K(KeyCode::kUp), Key{27, 0}, false},
      {C(10), std::nullopt, Key{13, 0}, false},
      {C(127), std::nullopt, Key{8, 0}, false},
      {C(0), std::nullopt, Key{0, 3}, false},
      {C(U'\u00e9'), std::nullopt, Key{130, 0}, false},
      // The smiley is what code page 437 shows for 1: typed, it must not act as Ctrl-A.
      {C(U'\u263a'), std::nullopt, std::nullopt, false},
      {C(U'\U0001F600'), std::nullopt, std::nullopt, false},
  };
  for (const DecodeCase& c : cases) {
    const DecodedKey decoded = DecodeInput(c.in, c.next);
    // PrintToString goes through PrintTo above, so a failing row is named by its input.
    EXPECT_EQ(decoded.key, c.key) << ::testing::PrintToString(c.in);
    EXPECT_EQ(decoded.usedNext, c.usedNext) << ::testing::PrintToString(c.in);
  }
  // What ESC means depends on the input after it, so a caller has to look ahead before decoding
  // it; a letter can be decoded at once.
  EXPECT_TRUE(WantsFollower(C(27)));
  EXPECT_FALSE(WantsFollower(C(U'x')));
}

}  // namespace
}  // namespace inkpeek::tty
