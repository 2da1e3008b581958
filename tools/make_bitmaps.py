#!/usr/bin/python3
"""Draws the square images of the annotated HTML diagrams into bitmaps/.

Each image is one board square, light (w...) or dark (b...), empty (sq) or holding a piece of
either colour: wwk.gif is a white king on a light square, bbp.gif a black pawn on a dark one.
The pieces are the chess glyphs of the DejaVu Sans font (Debian: fonts-dejavu-core); Pillow
(Debian: python3-pil) draws them. Run from the top of the tree:  tools/make_bitmaps.py
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIZE = 40
SQUARES = {"w": (240, 217, 181), "b": (181, 136, 99)}
WHITE_FILL = (255, 255, 255)
INK = (0, 0, 0)
# The solid glyph of each piece; the outlined one is 6 code points lower.
SOLID = {"k": 0x265A, "q": 0x265B, "r": 0x265C, "b": 0x265D, "n": 0x265E, "p": 0x265F}
OUTLINE_OFFSET = 6


def draw_square(square, piece, font):
    image = Image.new("RGB", (SIZE, SIZE), SQUARES[square])
    if piece != "sq":
        colour, kind = piece[0], piece[1]
        draw = ImageDraw.Draw(image)
        solid = chr(SOLID[kind])
        where = (SIZE / 2, SIZE / 2)
        # A white piece is the solid shape filled white under the outlined glyph in ink.
        draw.text(where, solid, font=font, fill=WHITE_FILL if colour == "w" else INK, anchor="mm")
        if colour == "w":
            draw.text(where, chr(SOLID[kind] - OUTLINE_OFFSET), font=font, fill=INK, anchor="mm")
    # Sixteen colours are plenty for a glyph on a plain square and keep the files small.
    return image.convert("P", palette=Image.ADAPTIVE, colors=16)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "bitmaps"
    os.makedirs(out, exist_ok=True)
    font = ImageFont.truetype(FONT, int(SIZE * 0.85))
    pieces = [c + k for c in "wb" for k in "kqrbnp"] + ["sq"]
    for square in SQUARES:
        for piece in pieces:
            draw_square(square, piece, font).save(os.path.join(out, square + piece + ".gif"))


if __name__ == "__main__":
    main()
