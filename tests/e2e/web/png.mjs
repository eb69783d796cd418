// Reads the PNG screenshots Chromium takes (8-bit RGB or RGBA, not
// interlaced): enough to look at each cell's pixels.
import zlib from 'node:zlib';

export function decodePng(buffer) {
  let at = 8;  // the signature
  let width = 0;
  let height = 0;
  let colourType = -1;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) {
        throw new Error('a PNG of a kind this reader does not know');
      }
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const bpp = colourType === 6 ? 4 : 3;
  const stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = y * (stride + 1) + 1;
    for (let x = 0; x < stride; ++x) {
      const left = x >= bpp ? pixels[y * stride + x - bpp] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= bpp && y > 0 ? pixels[(y - 1) * stride + x - bpp] : 0;
      let v = raw[line + x];
      if (filter === 1) {
        v += left;
      } else if (filter === 2) {
        v += up;
      } else if (filter === 3) {
        v += (left + up) >> 1;
      } else if (filter === 4) {
        const p = left + up - corner;
        const pl = Math.abs(p - left);
        const pu = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        v += pl <= pu && pl <= pc ? left : pu <= pc ? up : corner;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return {
    width,
    height,
    // 0xRRGGBB at a pixel.
    rgb(x, y) {
      const i = y * stride + x * bpp;
      return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    },
  };
}
