#include "store/record_block.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tirview::detail {
namespace {

// The least value of a field over the block and the bits its range takes.
struct Range {
  std::uint32_t base = UINT32_MAX;
  std::uint32_t top = 0;
  void Take(std::uint32_t value) {
    base = std::min(base, value);
    top = std::max(top, value);
  }
  std::uint8_t Bits() const { return static_cast<std::uint8_t>(std::bit_width(top - base)); }
};

}  // namespace

void EncodeBlock(const BlockRecord* records, BitWriter& out) {
  using Header = BlockView::Header;
  static_assert(sizeof(Header) <= 32, "kBlockBound counts 32 bytes of header");
  Range code, digits, duration, adjust, step;
  bool decimal = true;
  for (unsigned j = 0; j < kBlockRecords; ++j) {
    const ShownRecord& shown = records[j].shown;
    code.Take(shown.code);
    digits.Take(shown.digits);
    duration.Take(shown.duration);
    adjust.Take(records[j].adjust);
    // A start is kept as its step from the start before; the first one is in the header.
    if (j > 0) step.Take(shown.start - records[j - 1].shown.start);
    decimal = decimal && shown.decimal;
  }
  Header header{};
  header.first_start = records[0].shown.start;
  header.code_base = code.base;
  header.duration_base = duration.base;
  header.adjust_base = adjust.base;
  header.step_base = step.base;
  header.digits_base = static_cast<std::uint8_t>(digits.base);
  header.decimal = decimal ? 1 : 0;
  const std::uint8_t bits[] = {code.Bits(), digits.Bits(), duration.Bits(), adjust.Bits(),
                               step.Bits()};
  std::copy(std::begin(bits), std::end(bits), header.bits);
  out.PutBytes(&header, sizeof header);
  const unsigned record_bits = bits[0] + bits[1] + bits[2] + bits[3] + bits[4];
  for (unsigned j = 0; j < kBlockRecords; ++j) {
    const ShownRecord& shown = records[j].shown;
    const std::uint64_t fields[] = {
        shown.code - code.base, std::uint64_t{shown.digits} - digits.base,
        shown.duration - duration.base, records[j].adjust - adjust.base,
        (j > 0 ? shown.start - records[j - 1].shown.start : step.base) - step.base};
    if (record_bits <= 64) {
      // The usual record: its fields joined in one word, written at once.
      std::uint64_t word = 0;
      unsigned at = 0;
      for (unsigned f = 0; f < 5; ++f) {
        word |= at < 64 ? fields[f] << at : 0;
        at += bits[f];
      }
      out.Put(word, record_bits);
    } else {
      for (unsigned f = 0; f < 5; ++f) out.Put(fields[f], bits[f]);
    }
  }
  for (unsigned j = 0; j < kBlockRecords; ++j) {
    const ShownRecord& shown = records[j].shown;
    std::uint64_t number = shown.number;
    // A decimal number in a block of nibbles is written as its nibbles.
    if (shown.decimal && !decimal) {
      number = 0;
      std::uint64_t value = shown.number;
      for (unsigned i = shown.digits; i-- > 0; value /= 10) number |= (value % 10) << (4 * i);
    }
    out.Put(number, NumberBits(shown.digits, decimal));
  }
  out.Finish();
}

BlockView::BlockView(const std::uint8_t* data) : fields_(data + sizeof(Header)) {
  std::memcpy(&header_, data, sizeof header_);
  unsigned at = 0;
  for (unsigned field = 0; field < kFieldCount; ++field) {
    offsets_[field] = at;
    at += header_.bits[field];
  }
  record_bits_ = at;
}

ShownRecord BlockView::Shown(unsigned j, std::uint32_t start, std::uint64_t number_at) const {
  ShownRecord shown;
  shown.code = header_.code_base + static_cast<std::uint32_t>(Field(j, kCode));
  shown.digits = static_cast<std::uint8_t>(Digits(j));
  shown.decimal = header_.decimal != 0;
  shown.number = Number(number_at, shown.digits);
  shown.start = start;
  shown.duration = Duration(j);
  return shown;
}

BlockRecord BlockView::Record(unsigned j) const {
  std::uint32_t start = header_.first_start;
  std::uint64_t number_at = std::uint64_t{kBlockRecords} * record_bits_;
  for (unsigned k = 0; k < j; ++k) {
    start += header_.step_base + static_cast<std::uint32_t>(Field(k + 1, kStep));
    number_at += NumberBits(Digits(k), header_.decimal != 0);
  }
  return {Shown(j, start, number_at), Adjust(j)};
}

template <class Take>
void BlockView::EachShown(Take&& take) const {
  std::uint32_t start = header_.first_start;
  std::uint64_t number_at = std::uint64_t{kBlockRecords} * record_bits_;
  for (unsigned j = 0; j < kBlockRecords; ++j) {
    if (j > 0) start += header_.step_base + static_cast<std::uint32_t>(Field(j, kStep));
    const ShownRecord shown = Shown(j, start, number_at);
    take(j, shown);
    number_at += NumberBits(shown.digits, header_.decimal != 0);
  }
}

void BlockView::DecodeAll(BlockRecord* out) const {
  EachShown([&](unsigned j, const ShownRecord& shown) { out[j] = {shown, Adjust(j)}; });
}

// Lines need no lengths: the adjustments are left unread.
void BlockView::DecodeShown(ShownRecord* out) const {
  EachShown([&](unsigned j, const ShownRecord& shown) { out[j] = shown; });
}

}  // namespace tirview::detail
