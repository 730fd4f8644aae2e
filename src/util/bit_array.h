// A fixed-size set of bits with a running count of the set ones.
//
// Bits are packed four to a 32-bit word (bit i lives in word i / 4 at bit i % 4), the
// layout the application's CompactVector conversion expects.
#pragma once

#include <cstdint>
#include <memory>

namespace tavrel {

class BitArray {
 public:
  explicit BitArray(std::int32_t size)
      : mSize(size < 0 ? 0 : size),
        mWordCount((mSize + 3) / 4),
        mWords(std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(mWordCount))) {}
  virtual ~BitArray() = default;
  BitArray(const BitArray&) = delete;
  BitArray& operator=(const BitArray&) = delete;

  bool isSet(std::int32_t i) const {
    return i >= 0 && i < mSize && ((mWords[i / 4] >> (i % 4)) & 1u) != 0;
  }
  void set(std::int32_t i) {
    if (i < 0 || i >= mSize || isSet(i)) return;
    mWords[i / 4] |= 1u << (i % 4);
    ++mCount;
  }
  void clear(std::int32_t i) {
    if (!isSet(i)) return;
    mWords[i / 4] &= ~(1u << (i % 4));
    --mCount;
  }
  void clearAll() {
    for (std::int32_t w = 0; w < mWordCount; ++w) mWords[w] = 0;
    mCount = 0;
  }
  std::int32_t count() const { return mCount; }
  std::int32_t size() const { return mSize; }

 private:
  static constexpr std::int32_t kBitsPerWord = 4;
  std::int32_t mSize;
  std::int32_t mWordCount;
  std::unique_ptr<std::uint32_t[]> mWords;  // zeroed by make_unique
  std::int32_t mCount = 0;
};

}  // namespace tavrel
