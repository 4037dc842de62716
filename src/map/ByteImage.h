// A whole file held in memory as bytes: the map image and the shared image.
// Growing keeps the bytes where the allocator can extend the block, so a large map is never held twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace sablewren {

class ByteImage {
 public:
  ByteImage() noexcept = default;
  explicit ByteImage(std::size_t size);  // all zero
  ByteImage(std::initializer_list<std::uint8_t> bytes);
  ByteImage(const ByteImage& other);
  ByteImage(ByteImage&& other) noexcept;
  ByteImage& operator=(ByteImage other) noexcept;
  ~ByteImage();

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::uint8_t* data() noexcept { return data_; }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return data_; }
  [[nodiscard]] std::uint8_t& operator[](std::size_t i) noexcept { return data_[i]; }
  [[nodiscard]] std::uint8_t operator[](std::size_t i) const noexcept { return data_[i]; }
  [[nodiscard]] std::uint8_t* begin() noexcept { return data_; }
  [[nodiscard]] std::uint8_t* end() noexcept { return data_ + size_; }
  [[nodiscard]] const std::uint8_t* begin() const noexcept { return data_; }
  [[nodiscard]] const std::uint8_t* end() const noexcept { return data_ + size_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

  // New bytes are zero; growing throws std::bad_alloc and keeps the image when memory runs out,
  // shrinking never throws.
  void resize(std::size_t size);

  friend void swap(ByteImage& a, ByteImage& b) noexcept;
  friend bool operator==(const ByteImage& a, const ByteImage& b) noexcept;

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t lead_ = 0;  // bytes between the allocated block and data_, which keep data_ aligned
};

}  // namespace sablewren
