"""Stretches a font's glyphs upright by a factor, with fontTools:
    python3 stretch_font.py IN.ttf OUT.ttf FACTOR
The PC's text mode draws its 9x16 glyphs on a 4:3 screen, 720 x 400 pixels
shown as 720 x 540: each glyph 1.35 times as tall as its pixels are wide.
A font stretched so, at the size that makes its advance a cell's width,
fills a row of the page's 4:3 screen by itself, drawn as text (not scaled
as a picture afterwards, which would smooth its edges). Its outlines are
the pixels' squares, so each coordinate stays a whole number of units."""
import sys

from fontTools.ttLib import TTFont


def main():
    source, target, factor = sys.argv[1], sys.argv[2], float(sys.argv[3])
    # The source's own date kept: the same font gives the same bytes.
    font = TTFont(source, recalcTimestamp=False)
    glyphs = font['glyf']
    for name in font.getGlyphOrder():
        glyph = glyphs[name]
        if glyph.isComposite():
            sys.exit(f'{source}: {name} is made of other glyphs: not stretched here')
        if glyph.numberOfContours > 0:
            points = glyph.coordinates
            for i, (x, y) in enumerate(points):
                points[i] = (x, round(y * factor))
            glyph.recalcBounds(glyphs)
    # The line's height as tall as the glyphs now are.
    hhea = font['hhea']
    hhea.ascent = round(hhea.ascent * factor)
    hhea.descent = round(hhea.descent * factor)
    os2 = font['OS/2']
    os2.sTypoAscender = round(os2.sTypoAscender * factor)
    os2.sTypoDescender = round(os2.sTypoDescender * factor)
    os2.usWinAscent = round(os2.usWinAscent * factor)
    os2.usWinDescent = round(os2.usWinDescent * factor)
    font.save(target)


main()
