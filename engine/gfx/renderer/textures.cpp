// SDL textures: one per atlas page or picture (uploaded again when its pixels change), label images
// keyed by text and style, eviction of what nobody draws, and reading the frame back.
#include "engine/gfx/renderer/sdl_renderer.h"

#include <cstring>
#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace engine::rendering {

// ---------------------------------------------------------------- textures

std::shared_ptr<TexRecord> SdlRenderer::textureFor(const std::shared_ptr<Texture>& t) {
  if (!t || t->empty()) return nullptr;
  auto& slot = textures_[t.get()];
  if (!slot || slot->source.lock() != t) {
    slot = std::make_shared<TexRecord>();
    slot->source = t;
    slot->version = t->version() + 1;  // forces the first upload
  }
  refresh(*slot);
  return slot;
}

// Uploads a texture's pixels when they changed since the last upload (rows flipped: SDL wants the
// top row first).
void SdlRenderer::refresh(TexRecord& rec) {
  auto src = rec.source.lock();
  if (!src) return;
  if (rec.tex && rec.version == src->version() && rec.pointFilter == src->pointFilter && rec.w == src->width() &&
      rec.h == src->height())
    return;
  const int w = src->width(), h = src->height();
  if (w <= 0 || h <= 0 || src->bytes().size() < src->byteCount()) return;
  if (!rec.tex || rec.w != w || rec.h != h) {
    if (rec.tex) SDL_DestroyTexture(rec.tex);
    rec.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!rec.tex) {
      log(std::string("renderer: texture could not be made: ") + SDL_GetError());
      return;
    }
    SDL_SetTextureBlendMode(rec.tex, SDL_BLENDMODE_BLEND);
    rec.w = w;
    rec.h = h;
  }
  std::vector<std::uint8_t> flipped(src->byteCount());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(flipped.data() + static_cast<std::size_t>(h - 1 - y) * row, src->bytes().data() + static_cast<std::size_t>(y) * row, row);
  SDL_UpdateTexture(rec.tex, nullptr, flipped.data(), static_cast<int>(row));
  SDL_SetTextureScaleMode(rec.tex, src->pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  rec.pointFilter = src->pointFilter;
  rec.version = src->version();
}

std::shared_ptr<TexRecord> SdlRenderer::labelTexture(const Label& label, int align) {
  if (label.text().empty()) return nullptr;
  TextStyle style;
  style.size = std::max(1, static_cast<int>(std::lround(static_cast<float>(label.fontSize()) * scale_)));
  style.color = label.color();
  style.color.a = 1;  // opacity goes on the vertices
  style.outline = label.outline();
  style.bold = label.bold();
  // Text wider than its label's box is drawn at the largest size that fits it, so that a caption
  // never spills past its button in any language.
  const int maxW = label.width() > 0 ? static_cast<int>(std::floor(label.width() * scale_)) : 0;
  std::string key = label.text();
  key.push_back('\0');
  auto c = toColor(style.color), o = toColor(style.outline);
  key += std::to_string(style.size) + ':' + std::to_string(align) + ':' + (style.bold ? 'b' : 'n') + ':' +
         std::to_string(maxW);
  for (Uint8 ch : {c.r, c.g, c.b, o.r, o.g, o.b, o.a}) key.push_back(static_cast<char>(ch));
  auto& slot = labels_[key];
  if (slot) {
    slot->lastUsed = frame_;
    return slot;
  }
  if (!text_) text_ = std::make_unique<TextRaster>(Resources::root() / "fonts");
  SDL_Surface* s = text_->render(label.text(), style, align);
  for (int tries = 0; s && maxW > 0 && s->w > maxW && style.size > 1 && tries < 4; ++tries) {
    // Widths grow about in step with the size; a second step mends the rounding.
    const int fitted = static_cast<int>(std::floor(static_cast<float>(style.size) * static_cast<float>(maxW) / static_cast<float>(s->w)));
    style.size = std::max(1, std::min(style.size - 1, fitted));
    SDL_FreeSurface(s);
    s = text_->render(label.text(), style, align);
  }
  if (!s) {
    labels_.erase(key);
    return nullptr;
  }
  auto rec = std::make_shared<TexRecord>();
  rec->tex = SDL_CreateTextureFromSurface(r_, s);
  rec->w = s->w;
  rec->h = s->h;
  rec->lastUsed = frame_;
  SDL_FreeSurface(s);
  if (!rec->tex) {
    labels_.erase(key);
    return nullptr;
  }
  SDL_SetTextureBlendMode(rec->tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(rec->tex, SDL_ScaleModeLinear);
  slot = rec;
  return rec;
}

std::optional<Vec2> SdlRenderer::labelExtent(const Label& label) {
  const int align = label.align() == Label::Align::Left ? -1 : label.align() == Label::Align::Right ? 1 : 0;
  auto tex = labelTexture(label, align);
  if (!tex) return std::nullopt;
  return Vec2{static_cast<float>(tex->w) / scale_, static_cast<float>(tex->h) / scale_};
}

// Drops textures nobody draws any more: label images unused for a while, pictures whose Texture died.
void SdlRenderer::evict() {
  std::erase_if(labels_, [&](const auto& kv) { return kv.second.use_count() == 1 && kv.second->lastUsed + 120 < frame_; });
  std::erase_if(textures_, [&](const auto& kv) { return kv.second.use_count() == 1 && kv.second->source.expired(); });
  std::erase_if(digits_, [&](const auto& kv) { return kv.second.lastUsed + 600 < frame_; });
}

std::optional<Texture> SdlRenderer::readNativePixels() {
  const int w = frameW_, h = frameH_;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  SDL_SetRenderTarget(r_, frameTarget());
  SDL_Rect all{0, 0, w, h};
  const int rc = SDL_RenderReadPixels(r_, &all, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4);
  SDL_SetRenderTarget(r_, nullptr);
  if (rc != 0) {
    log(std::string("renderer: pixels could not be read: ") + SDL_GetError());
    return std::nullopt;
  }
  Texture out(w, h);
  auto& dst = out.mutableBytes();
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) std::memcpy(&dst[static_cast<std::size_t>(y) * row], &px[static_cast<std::size_t>(h - 1 - y) * row], row);
  return out;
}

std::optional<Texture> SdlRenderer::readPixels() {
  auto native = readNativePixels();
  if (!native) return std::nullopt;
  const int lw = std::max(1, static_cast<int>(std::lround(native->width() / scale_)));
  const int lh = kLogicalH;
  if (native->width() == lw && native->height() == lh) return native;
  // Nearest resample to the logical screen.
  const int w = native->width(), h = native->height();
  Texture out(lw, lh);
  auto& dst = out.mutableBytes();
  const auto& src = native->bytes();
  for (int y = 0; y < lh; ++y) {
    const int srcY = std::min(h - 1, (2 * y + 1) * h / (2 * lh));
    for (int x = 0; x < lw; ++x) {
      const int srcX = std::min(w - 1, (2 * x + 1) * w / (2 * lw));
      std::memcpy(&dst[(static_cast<std::size_t>(y) * static_cast<std::size_t>(lw) + static_cast<std::size_t>(x)) * 4],
                  &src[(static_cast<std::size_t>(srcY) * static_cast<std::size_t>(w) + static_cast<std::size_t>(srcX)) * 4], 4);
    }
  }
  return out;
}

}  // namespace engine::rendering
