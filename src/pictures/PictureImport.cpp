// A picture file made into a chunk's new raw data and picture fields.
#include "pictures/PictureImport.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "pictures/PictureDecode.h"
#include "pictures/PictureFormat.h"
#include "pictures/StoredRaw.h"
#include "pictures/Swizzle.h"

namespace sablewren {

namespace {

// Turns an input picture into a chunk's new fields and raw bytes. PrepareImport first settles
// size, format, flags and level count in a copy of the old fields, and the layout computed from
// that copy fixes where each level goes. The bytes then take one of two paths: a DDS that already
// fits is copied level by level, and anything else becomes RGBA, is resized if needed, reduced
// into mip levels and encoded. Both paths fill the same linear buffer, which is swizzled in place
// and padded last. NeededResize applies the power-of-two rule for PrepareImport and can also be
// asked beforehand.
constexpr std::uint16_t kCompressedFlag = 0x2, kSwizzledFlag = 0x8;

// Adds the subject and the closing full stop itself, so `what` is a clause without one. It does
// not return, so the checks below can use what they tested without an else.
[[noreturn]] void Refuse(const std::string& shown, const std::string& what) {
  throw MapError(Quoted(shown) + " cannot be imported: " + what + ".");
}

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass that
// test too, hence n > 0.
bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Each slice of `from` resized to width x height, colour in linear light, weighted by alpha;
// alpha itself as coverage.
std::vector<std::uint8_t> Resized(const std::vector<std::uint8_t>& from, int fromWidth, int fromHeight, int depth,
                                  int width, int height) {
  const auto slice = static_cast<std::size_t>(fromWidth) * fromHeight * 4, next = static_cast<std::size_t>(width) * height * 4;
  std::vector<std::uint8_t> out(next * static_cast<std::size_t>(depth));
  for (int z = 0; z < depth; ++z) {
    // The zero strides mean tightly packed rows; 4 is the channel count and 3 the index of alpha.
    // Slices are resized one by one, so none bleeds into its neighbour; depth itself is unchanged
    // here.
    stbir_resize_uint8_srgb(from.data() + slice * z, fromWidth, fromHeight, 0, out.data() + next * z, width, height, 0, 4, 3, 0);
  }
  return out;
}

// One face's (or a 2D picture's) levels of RGBA: the full picture, then each half the size.
using Levels = std::vector<std::vector<std::uint8_t>>;

// A volume's levels: each level holds its slices one after another.
Levels MakeLevels(std::vector<std::uint8_t> top, int width, int height, int depth, int levels) {
  // Each level is made from the one before it, not from the full picture, and sides stop at 1: 8x2
  // gives 4x1, 2x1, 1x1.
  Levels out;
  out.push_back(std::move(top));
  for (int level = 1; level < levels; ++level) {
    const int w = std::max(width >> (level - 1), 1), h = std::max(height >> (level - 1), 1);
    const int d = std::max(depth >> (level - 1), 1);
    const int nw = std::max(w >> 1, 1), nh = std::max(h >> 1, 1), nd = std::max(d >> 1, 1);
    // This reference into `out` is valid only until the push_back at the end of the pass, which
    // may move the elements.
    const std::vector<std::uint8_t>& from = out.back();
    const auto next = static_cast<std::size_t>(nw) * nh * 4;
    const std::vector<std::uint8_t> resized = Resized(from, w, h, d, nw, nh);
    std::vector<std::uint8_t> smaller(next * static_cast<std::size_t>(nd));
    for (int z = 0; z < nd; ++z) {
      // Depth 4 gives the pairs (0,1) and (2,3). With a single slice both indices clamp to 0, and
      // the average returns that slice unchanged, so 2D pictures and faces pass through the same
      // code.
      const int a = std::min(2 * z, d - 1), b = std::min(2 * z + 1, d - 1);  // slices averaged in pairs
      for (std::size_t i = 0; i < next; ++i) {
        // The + 1 rounds halves up: 10 and 11 give 11. The sum is taken as int, so two bytes
        // cannot overflow.
        smaller[next * z + i] = static_cast<std::uint8_t>((resized[next * a + i] + resized[next * b + i] + 1) / 2);
      }
    }
    out.push_back(std::move(smaller));
  }
  return out;
}

// The part of an RGBA picture `width` wide that stands at `left`, `partWidth` wide: a face or a
// slice of a picture that extract wrote side by side.
std::vector<std::uint8_t> Part(const std::vector<std::uint8_t>& rgba, int width, int height, int left, int partWidth) {
  // The parts' rows are interleaved in the wide picture, so a part is gathered row by row. The
  // caller must keep left + partWidth within width.
  std::vector<std::uint8_t> part(static_cast<std::size_t>(partWidth) * height * 4);
  for (int y = 0; y < height; ++y) {
    std::memcpy(part.data() + static_cast<std::size_t>(y) * partWidth * 4,
                rgba.data() + (static_cast<std::size_t>(y) * width + left) * 4, static_cast<std::size_t>(partWidth) * 4);
  }
  return part;
}

int NearestPowerOfTwo(int n) {
  int below = 1;
  while (below * 2 <= n) below *= 2;
  // A tie goes down: 96 is 32 from both 64 and 128 and becomes 64, while 100 becomes 128. Anything
  // below 1 gives 1.
  const int nearest = n - below <= below * 2 - n ? below : below * 2;
  return std::min(nearest, kLargestSide);
}

// How many faces (a cube map) or slices (a 3D texture) a PNG or TGA holds side by side.
int PartsSideBySide(const ChunkPicture& old) {
  if (old.type == PictureTypeCode::kCube) return 6;
  // A depth of 0 counts as one slice, which also keeps the callers' division by the part count
  // valid.
  return old.type == PictureTypeCode::kVolume ? std::max<int>(old.depth, 1) : 1;
}

}  // namespace

std::optional<PictureResize> NeededResize(const InputPicture& input, const ChunkPicture& old, std::uint16_t format) {
  const FormatInfo* info = FindFormat(format);
  const bool cube = old.type == PictureTypeCode::kCube;
  // A block format is not swizzled, so changing a swizzled chunk to DXT lifts the power-of-two
  // rule; a cube map keeps it in every format.
  if (info == nullptr || !((old.swizzled() && !info->blocks) || cube)) return std::nullopt;
  // Only an RGBA input has its parts side by side; a DDS gives the size of one face or slice
  // directly.
  const int parts = input.rgba() ? PartsSideBySide(old) : 1;
  if (input.width % parts != 0) return std::nullopt;
  PictureResize resize{input.width / parts, input.height, 0, 0};
  if (PowerOfTwo(resize.width) && PowerOfTwo(resize.height)) return std::nullopt;
  resize.toWidth = NearestPowerOfTwo(resize.width);
  resize.toHeight = NearestPowerOfTwo(resize.height);
  // The larger side wins, so a 100x60 face, rounded to 128x64, becomes 128x128. Faces of 64x32 do
  // not get this far, as both sides are already powers of two; PrepareImport refuses them as not
  // square.
  if (cube) resize.toWidth = resize.toHeight = std::max(resize.toWidth, resize.toHeight);
  return resize;
}

ImportedPicture PrepareImport(const InputPicture& input, const ChunkPicture& old, const ImportOptions& options,
                              const std::string& shown) {
  ImportedPicture out;
  out.decodedFrom = input.decodedFrom;
  ChunkPicture& p = out.picture;
  // Starting from the old fields keeps whatever is not set below.
  p = old;
  p.format = options.format.value_or(old.format);
  const FormatInfo* info = FindFormat(p.format);
  if (info == nullptr) Refuse(shown, "the format " + FormatName(p.format) + " is no picture format");
  const bool cube = old.type == PictureTypeCode::kCube;
  const bool volume = old.type == PictureTypeCode::kVolume;

  // The faces (cube) or slices (volume) of the input, and the size of one.
  int faces = cube ? 6 : 1;
  int width = input.width, height = input.height, depth = input.depth;
  if (input.rgba()) {
    const int parts = PartsSideBySide(old);
    if (input.width % parts != 0) {
      Refuse(shown, "the chunk is " + std::string(cube ? "a cube map" : "a 3D texture") + " and its picture is " +
                        std::to_string(input.width) + " wide, not " + std::to_string(parts) + " parts side by side");
    }
    // From here on, width and height are those of one face or slice: a 768x128 cube picture
    // becomes six faces of 128x128.
    width = input.width / parts;
    depth = volume ? parts : 1;
    RequireSides(shown, parts == 1 ? "its picture" : "each of its " + std::to_string(parts) + (cube ? " faces" : " slices"),
                 width, height);
  } else if (input.type != old.type) {
    Refuse(shown, "it is a " + PictureTypeName(input.type) + " picture and the chunk holds a " +
                      PictureTypeName(old.type) + " one");
  }
  const bool swizzled = old.swizzled() && !info->blocks;
  const int givenWidth = width, givenHeight = height;  // of one face or slice of the input
  // A kept layout takes the chunk's own size and bypasses the power-of-two rounding. Depth is
  // compared first because resizing works only within slices and cannot change their number.
  if (!options.keepLayout.empty()) {
    if (volume && depth != old.depth) {
      Refuse(shown, "it has " + std::to_string(depth) + " slices, and the chunk's " + std::to_string(old.depth) +
                        " are kept: " + options.keepLayout);
    }
    const std::string size = std::to_string(old.width) + "x" + std::to_string(old.height);
    if ((width != old.width || height != old.height) && !options.resize) {
      Refuse(shown, "its picture is " + std::to_string(width) + "x" + std::to_string(height) + ", and the chunk's " + size +
                        " is kept: " + options.keepLayout + " (--resize makes the picture " + size + ")");
    }
    width = old.width;
    height = old.height;
  } else if (const auto resize = NeededResize(input, old, p.format)) {
    if (!options.resize) {
      Refuse(shown, "its picture is " + std::to_string(width) + "x" + std::to_string(height) + ", and a " +
                        (cube ? "cube map's" : "swizzled chunk's") + " sides must be powers of two (--resize resizes it)");
    }
    width = resize->toWidth;
    height = resize->toHeight;
  }
  if (cube && width != height) Refuse(shown, "a cube map's faces must be square");
  p.width = static_cast<std::uint16_t>(width);
  p.height = static_cast<std::uint16_t>(height);
  p.depth = static_cast<std::uint8_t>(volume ? depth : 1);
  // Both layout bits are cleared and set again from the new format, the other flags staying as
  // they were. A swizzled A8R8G8B8 chunk written as DXT1 thus loses 0x8 and gains 0x2.
  p.flags = static_cast<std::uint16_t>((old.flags & ~(kCompressedFlag | kSwizzledFlag)) | (info->blocks ? kCompressedFlag : 0) |
                                       (swizzled ? kSwizzledFlag : 0));
  // A negative count is raised to 0 before the cast, which would otherwise wrap it to a large one.
  // LayoutOf then limits the levels, and the count written back is one less than its total, since
  // the full picture is not a mipmap.
  p.mipmaps = static_cast<std::uint16_t>(std::max(options.mipmaps.value_or(old.mipmaps), 0));
  const PictureLayout layout = LayoutOf(p);  // the levels the size allows
  p.mipmaps = static_cast<std::uint16_t>(layout.levels - 1);

  const bool resized = width != givenWidth || height != givenHeight;
  // Copying needs the final size, a matching format and enough levels. A DDS with 4 levels where
  // the layout wants 6 is decoded, and all its smaller levels are made anew.
  const bool stored = !resized && !input.rgba() && input.decodedFrom.empty() &&
                      std::find(input.formats.begin(), input.formats.end(), p.format) != input.formats.end() &&
                      input.levels >= layout.levels;
  if (!stored) {
    // Decoded and encoded as RGBA: the picture given and the one written, faces or slices side by
    // side, each within what one picture may take decoded.
    const int parts = faces * (volume ? depth : 1);
    RequireDecodable(shown, std::int64_t{givenWidth} * parts, givenHeight);
    RequireDecodable(shown, std::int64_t{width} * parts, height);
  }
  std::vector<std::uint8_t> packed;
  // Reserved beyond the linear size so that padding up to the reserved size needs no reallocation.
  packed.reserve(static_cast<std::size_t>(RawSizeAsMapsHoldIt(p)));
  packed.resize(static_cast<std::size_t>(layout.size));
  if (stored) {
    // The DDS's own levels, face by face (as many as wanted of its chain).
    ChunkPicture given = p;
    // The source layout must count every level the file has, wanted or not, because later faces
    // start after the whole chain. With 8 levels in the file and 3 wanted, face 1 starts at entry
    // 8, not 3.
    given.mipmaps = static_cast<std::uint16_t>(input.levels - 1);
    const PictureLayout from = LayoutOf(given);
    // Declared beside `data` because the span may view bytes held here until the copy is done.
    std::vector<std::uint8_t> scratch;
    const std::span<const std::uint8_t> data = StoredAs(input, p.format, scratch);
    for (const PictureLevel& level : layout.stored) {
      const PictureLevel& source = from.stored[static_cast<std::size_t>(level.face * from.levels + level.level)];
      std::memcpy(packed.data() + level.packed, data.data() + source.packed, static_cast<std::size_t>(level.size));
    }
    out.asStored = true;
  } else {
    // Checked only on this path, so a DDS can still be copied as stored in a format the encoder
    // cannot write.
    if (!CanEncode(p.format)) Refuse(shown, "a picture cannot be written in the format " + FormatName(p.format));
    for (int face = 0; face < faces; ++face) {
      // The full level of this face as RGBA: the PNG's part, or the DDS's level decoded.
      std::vector<std::uint8_t> top;
      if (input.rgba() && volume) {  // slices side by side, made into slices one after another
        // The encoder expects each slice whole after the one before, whereas the picture
        // interleaves their rows; appending the cut parts in order of z converts one into the
        // other.
        for (int z = 0; z < depth; ++z) {
          const auto slice = Part(input.data, input.width, givenHeight, z * givenWidth, givenWidth);
          top.insert(top.end(), slice.begin(), slice.end());
        }
      } else if (input.rgba()) {
        top = Part(input.data, input.width, givenHeight, face * givenWidth, givenWidth);
      } else {
        // Describes the input rather than the chunk: its own size, format and level count, with no
        // flags, so that the offsets found are those in the file. Only each face's full level is
        // decoded.
        ChunkPicture given = p;
        given.width = static_cast<std::uint16_t>(givenWidth);
        given.height = static_cast<std::uint16_t>(givenHeight);
        given.format = input.formats.front();
        given.mipmaps = static_cast<std::uint16_t>(input.levels - 1);
        given.flags = 0;
        const PictureLayout from = LayoutOf(given);
        const PictureLevel& source = from.stored[static_cast<std::size_t>(face * from.levels)];
        top = DecodeLevel(given.format, std::span(input.data).subspan(static_cast<std::size_t>(source.packed),
                                                                      static_cast<std::size_t>(source.size)),
                          givenWidth, givenHeight, depth);
      }
      // Resizing comes before the mip levels are made, so that their sizes match those in the
      // layout.
      if (resized) top = Resized(top, givenWidth, givenHeight, depth, width, height);
      const Levels levels = MakeLevels(std::move(top), width, height, depth, layout.levels);
      for (const PictureLevel& level : layout.stored) {
        // The layout lists the levels of all faces, while `levels` holds only the present face's.
        if (level.face != face) continue;
        const auto bytes = EncodeLevel(p.format, levels[static_cast<std::size_t>(level.level)], level.width,
                                       level.height, level.depth, options.quality, options.encodeWorkers);
        std::memcpy(packed.data() + level.packed, bytes.data(), bytes.size());
      }
    }
  }
  if (swizzled) {
    // Each level is swizzled on its own, with its own sides, after either path. Swizzle returns a
    // new buffer, copied back over the same span. Block formats do not get here, so texelBytes is
    // truly per texel.
    for (const PictureLevel& level : layout.stored) {
      const auto span = std::span(packed).subspan(static_cast<std::size_t>(level.packed), static_cast<std::size_t>(level.size));
      const auto reordered = Swizzle(span, static_cast<std::uint32_t>(level.width), static_cast<std::uint32_t>(level.height),
                                     static_cast<std::uint32_t>(level.depth), info->texelBytes);
      std::copy(reordered.begin(), reordered.end(), span.begin());
    }
  }
  // p must be final by now, since both calls work from it; AsMapsHoldIt runs first and AsStored
  // takes its result.
  out.raw = AsStored(p, AsMapsHoldIt(p, std::move(packed)));
  return out;
}

}  // namespace sablewren
