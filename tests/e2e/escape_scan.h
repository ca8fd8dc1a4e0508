#pragma once
// Splits what a program writes to its terminal into printed bytes, escape sequences and the bytes
// of control strings, and keeps the last printed character: the test terminals mend libvterm on
// the way in with it.
#include <string>

namespace inkpeek::testing {

class EscapeScan {
 public:
  enum class Piece {
    kNone,    // the byte is part of a sequence not yet complete
    kText,    // a printed byte or a control character
    kEscape,  // an escape sequence other than CSI, or the start of a control string
    kCsi,     // a CSI sequence
    kString,  // a byte of a control string (OSC, DCS, APC, PM, SOS)
  };

  Piece Take(char ch) {
    const auto b = static_cast<unsigned char>(ch);
    switch (scan_) {
      case Scan::kText:
        if (b == 0x1b) {
          scan_ = Scan::kEsc;
          sequence_.assign(1, ch);
          return Piece::kNone;
        }
        NoteText(b);
        return Piece::kText;
      case Scan::kEsc:
        sequence_ += ch;
        if (ch == '[') {
          scan_ = Scan::kCsi;
        } else if (ch == ']' || ch == 'P' || ch == '_' || ch == '^' || ch == 'X') {
          scan_ = Scan::kString;
          return Piece::kEscape;
        } else if (b < 0x20 || b > 0x2f) {
          scan_ = Scan::kText;
          return Piece::kEscape;
        }
        return Piece::kNone;
      case Scan::kCsi:
        sequence_ += ch;
        if (b < 0x40 || b > 0x7e) return Piece::kNone;
        scan_ = Scan::kText;
        return Piece::kCsi;
      case Scan::kString:
        if (b == 0x07) scan_ = Scan::kText;
        if (b == 0x1b) scan_ = Scan::kStringEsc;
        return Piece::kString;
      case Scan::kStringEsc:
        scan_ = ch == '\\' ? Scan::kText : Scan::kString;
        return Piece::kString;
    }
    return Piece::kNone;
  }

  // The sequence the last kEscape or kCsi completed.
  const std::string& Sequence() const { return sequence_; }
  bool MidSequence() const { return scan_ != Scan::kText; }

  // What CSI `count` b shows: the last printed character `count` times. Only after an ASCII
  // character, as in tmux, which repeats nothing after a UTF-8 one.
  std::string Repeat(int count) const {
    std::string out;
    if (glyph_.size() != 1) return out;
    for (int i = 0; i < count; ++i) out += glyph_;
    return out;
  }

 private:
  enum class Scan { kText, kEsc, kCsi, kString, kStringEsc };

  void NoteText(unsigned char b) {
    if (b < 0x20 || b == 0x7f) {
      pending_.clear();
    } else if (b < 0x80) {
      glyph_.assign(1, static_cast<char>(b));
      pending_.clear();
    } else if (b >= 0xc0) {
      pending_.assign(1, static_cast<char>(b));
    } else if (!pending_.empty()) {
      pending_ += static_cast<char>(b);
      const auto lead = static_cast<unsigned char>(pending_[0]);
      const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
      if (pending_.size() == length) glyph_ = pending_;
    }
  }

  Scan scan_ = Scan::kText;
  std::string sequence_;
  std::string glyph_;    // the bytes of the last printed character
  std::string pending_;  // the bytes so far of a UTF-8 character
};

}  // namespace inkpeek::testing
