"""Flat ODT documents for LibreOffice that carry the same page and styles as the engine's.

The comparisons give LibreOffice the same styled document that our side renders: the same
paper, margins (the engine's body starts below its header area and ends above its footer
area, so those count as margin here), columns, face, sizes, weight and line height.
"""

from xml.sax.saxutils import escape

# The engine's default page: A4, 56.69 pt left and right margins, 42.52 pt top and bottom
# margins with a 42.52 pt header and footer area inside them.
A4_PAGE = {"width": 595.28, "height": 841.89, "left": 56.69, "right": 56.69, "top": 85.04, "bottom": 85.04}

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="{face}" svg:font-family="{face}"/>
 </office:font-face-decls>
 <office:automatic-styles>
{styles}  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="{width}pt" fo:page-height="{height}pt"
    fo:margin-top="{top}pt" fo:margin-bottom="{bottom}pt" fo:margin-left="{left}pt" fo:margin-right="{right}pt">
    <style:columns fo:column-count="{columns}" fo:column-gap="{gap}pt"/>
   </style:page-layout-properties>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
 </office:master-styles>
 <office:body><office:text>
"""
STYLE = """  <style:style style:name="{name}" style:family="paragraph">
   <style:paragraph-properties fo:line-height="{line}%" fo:text-align="justify"/>
   <style:text-properties style:font-name="{face}" fo:font-size="{size}pt" fo:font-weight="{weight}"
    style:font-name-asian="{face}" style:font-size-asian="{size}pt" style:font-weight-asian="{weight}"/>
  </style:style>
"""
TAIL = "</office:text></office:body></office:document>\n"


def paragraph_style(name, size, line_percent=160, bold=False, face="NanumMyeongjo"):
    return {"name": name, "size": size, "line": line_percent, "weight": "bold" if bold else "normal", "face": face}


def write_flat_odt(path, paragraphs, page=A4_PAGE, columns=1, column_gap=22.68, face="NanumMyeongjo"):
    """paragraphs: (style, text) pairs; every style used must come from paragraph_style()."""
    styles = {}
    for style, _ in paragraphs:
        styles[style["name"]] = style
    with open(path, "w", encoding="utf-8") as out:
        out.write(HEAD.format(face=face, columns=columns, gap=column_gap,
                              styles="".join(STYLE.format(**s) for s in styles.values()), **page))
        for style, text in paragraphs:
            out.write('<text:p text:style-name="%s">%s</text:p>\n' % (style["name"], escape(text)))
        out.write(TAIL)
