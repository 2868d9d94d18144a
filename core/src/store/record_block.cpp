#include "store/record_block.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tirview::detail {
namespace {

// The least value of a field over the block and the bits its range takes.
struct Range {
  std::uint32_t base;
  std::uint32_t top;
  std::uint8_t Bits() const { return static_cast<std::uint8_t>(std::bit_width(top - base)); }
};

// A loop of nothing but minima and maxima of one field, which the compiler does several
// values at a time.
template <class Value>
Range RangeOf(const Value* values, unsigned count) {
  Value least = values[0];
  Value most = values[0];
  for (unsigned j = 1; j < count; ++j) {
    least = std::min(least, values[j]);
    most = std::max(most, values[j]);
  }
  return {least, most};
}

// The nibbles of a decimal number of `digits` digits, the first lowest, as a block of
// nibbles keeps it.
std::uint64_t DecimalNibbles(std::uint64_t value, unsigned digits) {
  std::uint64_t nibbles = 0;
  for (unsigned i = digits; i-- > 0; value /= 10) nibbles |= (value % 10) << (4 * i);
  return nibbles;
}

}  // namespace

// The block is read column by column: each field's range in a loop of its own, then each
// record's fields joined in one word.
void EncodeBlock(const ShownColumns& shown, const std::uint32_t* adjust, BitWriter& out) {
  using Header = BlockView::Header;
  static_assert(sizeof(Header) <= 32, "kBlockBound counts 32 bytes of header");
  // A start is kept as its step from the start before; the first one is in the header, and
  // the first record's step is the least one, which packs as 0.
  std::uint32_t steps[kBlockRecords];
  for (unsigned j = 1; j < kBlockRecords; ++j) steps[j] = shown.start[j] - shown.start[j - 1];
  const Range step = RangeOf(steps + 1, kBlockRecords - 1);
  steps[0] = step.base;
  const Range code = RangeOf(shown.code, kBlockRecords);
  const Range digits = RangeOf(shown.digits, kBlockRecords);
  const Range duration = RangeOf(shown.duration, kBlockRecords);
  const Range adjusts = RangeOf(adjust, kBlockRecords);
  std::uint8_t decimal = 1;
  for (unsigned j = 0; j < kBlockRecords; ++j) decimal &= shown.decimal[j];
  Header header{};
  header.first_start = shown.start[0];
  header.code_base = code.base;
  header.duration_base = duration.base;
  header.adjust_base = adjusts.base;
  header.step_base = step.base;
  header.digits_base = static_cast<std::uint8_t>(digits.base);
  header.decimal = decimal;
  const std::uint8_t bits[] = {code.Bits(), digits.Bits(), duration.Bits(), adjusts.Bits(),
                               step.Bits()};
  std::copy(std::begin(bits), std::end(bits), header.bits);
  out.PutBytes(&header, sizeof header);
  const unsigned record_bits = bits[0] + bits[1] + bits[2] + bits[3] + bits[4];
  // The fields go through a run of the writer's, held in registers.
  BitRun run = out.Run();
  // Every field fits its width: each is at most its range.
  if (record_bits <= kWidestFitting) {
    // The usual record: its fields joined in one word, written at once, the words made a
    // field at a time in loops the compiler does several records at a time.
    std::uint64_t words[kBlockRecords];
    for (unsigned j = 0; j < kBlockRecords; ++j) words[j] = shown.code[j] - code.base;
    unsigned at = bits[0];
    for (unsigned j = 0; j < kBlockRecords; ++j)
      words[j] |= std::uint64_t{shown.digits[j] - digits.base} << at;
    at += bits[1];
    for (unsigned j = 0; j < kBlockRecords; ++j)
      words[j] |= std::uint64_t{shown.duration[j] - duration.base} << at;
    at += bits[2];
    for (unsigned j = 0; j < kBlockRecords; ++j)
      words[j] |= std::uint64_t{adjust[j] - adjusts.base} << at;
    at += bits[3];
    for (unsigned j = 0; j < kBlockRecords; ++j)
      words[j] |= std::uint64_t{steps[j] - step.base} << at;
    for (unsigned j = 0; j < kBlockRecords; ++j) run.PutFitting(words[j], record_bits);
  } else {
    for (unsigned j = 0; j < kBlockRecords; ++j) {
      run.PutFitting(shown.code[j] - code.base, bits[0]);
      run.PutFitting(shown.digits[j] - digits.base, bits[1]);
      run.PutFitting(shown.duration[j] - duration.base, bits[2]);
      run.PutFitting(adjust[j] - adjusts.base, bits[3]);
      run.PutFitting(steps[j] - step.base, bits[4]);
    }
  }
  if (decimal != 0) {
    for (unsigned j = 0; j < kBlockRecords; ++j) {
      run.PutFitting(shown.number[j], NumberBits(shown.digits[j], true));
    }
  } else {
    // A decimal number in a block of nibbles is written as its nibbles.
    for (unsigned j = 0; j < kBlockRecords; ++j) {
      const std::uint64_t number = shown.decimal[j] != 0
                                       ? DecimalNibbles(shown.number[j], shown.digits[j])
                                       : shown.number[j];
      run.Put(number, NumberBits(shown.digits[j], false));  // up to 64 bits
    }
  }
  out.Take(run);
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
