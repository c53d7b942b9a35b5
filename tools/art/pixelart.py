"""Shared helpers of the art tools: colour science and the emoji-to-pixel-grid conversion.

The conversion is the "mode" method: every cell of the target grid looks at 8 x 8
point samples of a high-resolution rasterisation and takes the colour most of its fully
opaque samples have. Point sampling (instead of letting the rasteriser average) keeps
the SVG's exact flat colours, so no blended edge colours reach the palette.
"""
import os
import subprocess
import numpy as np
from PIL import Image

SUB = 8                 # sub-samples per cell side
MERGE_DE = 8.0          # colours closer than this (CIE76) are one colour ...
MERGE_DE_GREY = 6.0     # ... except near-neutral pairs, which keep grey shading steps
GREY_CHROMA = 10.0      # a colour with Lab chroma below this counts as near-neutral
MAX_COLOURS = 24
RASTER = 1600           # side of the reference rasterisation


def srgb_to_lab(rgb):
    """rgb: (..., 3) array of 0..255 -> (..., 3) CIE Lab (D65)."""
    c = np.asarray(rgb, dtype=np.float64) / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = c @ m.T
    xyz = xyz / np.array([0.95047, 1.0, 1.08883])
    d = 6.0 / 29.0
    f = np.where(xyz > d ** 3, np.cbrt(xyz), xyz / (3 * d * d) + 4.0 / 29.0)
    L = 116.0 * f[..., 1] - 16.0
    a = 500.0 * (f[..., 0] - f[..., 1])
    b = 200.0 * (f[..., 1] - f[..., 2])
    return np.stack([L, a, b], axis=-1)


def merge_limit(lab1, lab2):
    c1 = np.hypot(lab1[1], lab1[2])
    c2 = np.hypot(lab2[1], lab2[2])
    return MERGE_DE_GREY if (c1 < GREY_CHROMA and c2 < GREY_CHROMA) else MERGE_DE


def key_to_rgb(keys):
    keys = np.asarray(keys, dtype=np.int64)
    return np.stack([(keys >> 16) & 255, (keys >> 8) & 255, keys & 255], axis=-1)


def rasterise(svg_path, cache_dir):
    """Renders the SVG once at RASTER x RASTER; returns an (H, W, 4) uint8 array."""
    os.makedirs(cache_dir, exist_ok=True)
    out = os.path.join(cache_dir, os.path.basename(svg_path) + ".png")
    if not os.path.exists(out):
        subprocess.run(["rsvg-convert", "-w", str(RASTER), "-h", str(RASTER), "-f", "png",
                        "-o", out, svg_path], check=True)
    return np.asarray(Image.open(out).convert("RGBA"))


def alpha_bbox(rgba):
    ys, xs = np.nonzero(rgba[..., 3] >= 128)
    if len(xs) == 0:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def _mode_rows(keys):
    """keys: (n, k) int64 with invalid entries < 0. Returns (mode, count) per row, count 0
    when a row holds no valid key."""
    s = np.sort(keys, axis=1)
    n, k = s.shape
    idx = np.broadcast_to(np.arange(k), (n, k))
    start = np.ones((n, k), dtype=bool)
    start[:, 1:] = s[:, 1:] != s[:, :-1]
    run_start = np.maximum.accumulate(np.where(start, idx, 0), axis=1)
    length = idx - run_start + 1
    length = np.where(s < 0, 0, length)
    best = np.argmax(length, axis=1)
    rows = np.arange(n)
    return s[rows, best], length[rows, best]


def sample_grid(rgba, bbox, L):
    """Point samples for a grid whose long side has L cells, centred on bbox.
    Returns samples (H, W, SUB*SUB, 4)."""
    x0, y0, x1, y1 = bbox
    bw, bh = x1 - x0, y1 - y0
    c = max(bw, bh) / float(L)
    W = max(1, int(np.ceil(bw / c - 1e-6)))
    H = max(1, int(np.ceil(bh / c - 1e-6)))
    ox = x0 + (bw - W * c) / 2.0
    oy = y0 + (bh - H * c) / 2.0
    xs = np.clip((ox + (np.arange(W * SUB) + 0.5) * c / SUB).astype(int), 0, rgba.shape[1] - 1)
    ys = np.clip((oy + (np.arange(H * SUB) + 0.5) * c / SUB).astype(int), 0, rgba.shape[0] - 1)
    s = rgba[ys][:, xs]
    s = s.reshape(H, SUB, W, SUB, 4).transpose(0, 2, 1, 3, 4).reshape(H, W, SUB * SUB, 4)
    return s


def cells_from_samples(s):
    """Mode method. Returns keys (H, W) int64, -1 for transparent cells."""
    H, W, K, _ = s.shape
    flat = s.reshape(H * W, K, 4).astype(np.int64)
    rgb = (flat[..., 0] << 16) | (flat[..., 1] << 8) | flat[..., 2]
    a = flat[..., 3]
    neg = -1 - np.arange(K)[None, :]
    covered = (a >= 128).sum(axis=1) * 2 >= K
    full = np.where(a == 255, rgb, neg)
    mode, cnt = _mode_rows(full)
    half = np.where(a >= 128, rgb, neg)
    mode2, _ = _mode_rows(half)
    key = np.where(cnt > 0, mode, mode2)
    key = np.where(covered, key, -1)
    return key.reshape(H, W)


def reduce_colours(cols, counts, min_share=0.004):
    """Merges near colours and folds rare ones into their nearest neighbour. Returns a dict
    source colour -> surviving colour. The survivor of a merge is the more frequent one, so
    every output colour is an exact source colour."""
    cols = [int(c) for c in cols]
    cnt = {c: int(n) for c, n in zip(cols, counts)}
    mapping = {c: c for c in cols}
    total = sum(cnt.values())

    def absorb(lo, hi):
        cnt[hi] += cnt.pop(lo)
        for k, v in mapping.items():
            if v == lo:
                mapping[k] = hi

    while len(cnt) > 1:
        live = np.array(list(cnt.keys()), dtype=np.int64)
        n = np.array([cnt[c] for c in live])
        lab = srgb_to_lab(key_to_rgb(live))
        d = np.sqrt(((lab[:, None, :] - lab[None, :, :]) ** 2).sum(-1))
        np.fill_diagonal(d, np.inf)
        best = None
        for i, j in zip(*np.nonzero(np.triu(d < MERGE_DE, 1))):
            if d[i, j] < merge_limit(lab[i], lab[j]) and (best is None or d[i, j] < d[best]):
                best = (i, j)
        if best is None and len(live) > MAX_COLOURS:
            best = np.unravel_index(np.argmin(d), d.shape)
        if best is not None:
            i, j = best
            lo, hi = (i, j) if n[i] < n[j] else (j, i)
            absorb(int(live[lo]), int(live[hi]))
            continue
        r = int(np.argmin(n))
        if n[r] < max(2, min_share * total):
            absorb(int(live[r]), int(live[int(np.argmin(d[r]))]))
            continue
        break
    return mapping


def reduce_palette(keys, min_share=0.004):
    """reduce_colours applied to a grid of colour keys (-1 = transparent)."""
    cols, counts = np.unique(keys[keys >= 0], return_counts=True)
    if len(cols) == 0:
        return keys.copy()
    mapping = reduce_colours(cols, counts, min_share)
    lut = np.array([mapping[int(c)] for c in cols], dtype=np.int64)
    out = keys.copy()
    m = keys >= 0
    out[m] = lut[np.searchsorted(cols, keys[m])]
    return out


def palette_ok(cols):
    lab = srgb_to_lab(key_to_rgb(cols))
    for i in range(len(cols)):
        for j in range(i + 1, len(cols)):
            if np.sqrt(((lab[i] - lab[j]) ** 2).sum()) < merge_limit(lab[i], lab[j]):
                return False
    return True


def add_outline(keys):
    """Gives a one- or two-colour subject a darker one-cell outline and a light rim on the
    upper-left inside edge, so that it has enough colours to be worth painting."""
    H, W = keys.shape
    pad = np.pad(keys, 1, constant_values=-1)
    opaque = keys >= 0
    nb_transp = np.zeros_like(opaque)
    for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        nb_transp |= pad[1 + dy:1 + dy + H, 1 + dx:1 + dx + W] < 0
    edge = opaque & nb_transp
    out = keys.copy()
    for col in np.unique(keys[edge]):
        rgb = key_to_rgb([col])[0].astype(float)
        dark = (rgb * 0.55).astype(int)
        out[edge & (keys == col)] = (dark[0] << 16) | (dark[1] << 8) | dark[2]
    # light rim: inner cells whose upper or left neighbour is outline
    pe = np.pad(edge, 1, constant_values=False)
    rim = opaque & ~edge & (pe[0:H, 1:W + 1] | pe[1:H + 1, 0:W])
    for col in np.unique(keys[rim]):
        rgb = key_to_rgb([col])[0].astype(float)
        light = np.minimum(255, rgb + (255 - rgb) * 0.45).astype(int)
        out[rim & (keys == col)] = (light[0] << 16) | (light[1] << 8) | light[2]
    return out


def crop(keys):
    ys, xs = np.nonzero(keys >= 0)
    if len(xs) == 0:
        return keys[:0, :0]
    return keys[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def change_fraction(s, keys):
    """Share of the subject's covered sub-samples whose colour the grid changed (cell
    transparent, or cell colour more than 12 dE away), plus uncovered samples made opaque."""
    H, W, K, _ = s.shape
    flat = s.reshape(H * W, K, 4).astype(np.int64)
    a = flat[..., 3]
    rgb = (flat[..., 0] << 16) | (flat[..., 1] << 8) | flat[..., 2]
    ck = keys.reshape(H * W)
    cov = a >= 128
    total = cov.sum()
    if total == 0:
        return 1.0
    uniq, inv = np.unique(np.concatenate([rgb[cov], ck[ck >= 0]]), return_inverse=True)
    lab = srgb_to_lab(key_to_rgb(uniq))
    n = cov.sum()
    samp_lab = lab[inv[:n]]
    cell_of = np.broadcast_to(ck[:, None], (H * W, K))[cov]
    bad = cell_of < 0
    cell_idx = np.searchsorted(uniq, np.where(cell_of < 0, uniq[0], cell_of))
    de = np.sqrt(((samp_lab - lab[cell_idx]) ** 2).sum(-1))
    bad |= de > 12.0
    extra = ((~cov) & (ck[:, None] >= 0)).sum()
    return float(bad.sum() + extra) / float(total)


def reference_colours(s, share=0.01):
    """Significant colours of the subject at the finest sampling: exact opaque colours,
    merged like the palette, keeping those that cover at least `share` of the area."""
    a = s[..., 3].reshape(-1)
    k = ((s[..., 0].astype(np.int64) << 16) | (s[..., 1].astype(np.int64) << 8)
         | s[..., 2].astype(np.int64)).reshape(-1)
    k = k[a == 255]
    cols, counts = np.unique(k, return_counts=True)
    keep = counts >= share * 0.5 * len(k)
    cols, counts = cols[keep], counts[keep]
    if len(cols) == 0:
        return cols
    mapping = reduce_colours(cols, counts, min_share=share)
    return np.unique(np.array(list(mapping.values()), dtype=np.int64))


def loses_colour(ref, cols):
    if len(cols) == 0:
        return True
    lr = srgb_to_lab(key_to_rgb(ref))
    lc = srgb_to_lab(key_to_rgb(cols))
    for v in lr:
        if np.sqrt(((lc - v) ** 2).sum(-1)).min() > 14.0:
            return True
    return False


def keys_to_image(keys):
    H, W = keys.shape
    img = np.zeros((H, W, 4), dtype=np.uint8)
    m = keys >= 0
    rgb = key_to_rgb(keys[m])
    img[m, 0:3] = rgb
    img[m, 3] = 255
    return Image.fromarray(img, "RGBA")
