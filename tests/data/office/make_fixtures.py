#!/usr/bin/env python3
"""Makes the Office fixtures of the preview tests and benchmarks in this folder.

lesson.docx      one page, Chinese text ("课堂练习 第一页")
ten-pages.docx   ten pages, one heading and a paragraph each
slides.pptx      two slides, from slides.fodp through LibreOffice
ten-slides.pptx  ten slides, from ten-slides.fodp through LibreOffice
scores.xls       the demo's workbook (standin/demo/scores.xls): "成绩统计", five pupils, three subjects
scores.xlsx      the same workbook, from scores.xls through LibreOffice

The .docx files are written directly (the smallest valid WordprocessingML package); the .fodp
sources are flat-XML presentations committed beside this script. Run it here: python3 make_fixtures.py
"""
import os, shutil, subprocess, tempfile, zipfile

CT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/>'
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      '</Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>')


def para(text, page_break=False):
    br = '<w:r><w:br w:type="page"/></w:r>' if page_break else ''
    return (f'<w:p>{br}<w:r><w:rPr><w:rFonts w:eastAsia="Noto Sans CJK SC"/><w:sz w:val="32"/></w:rPr>'
            f'<w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def docx(name, paragraphs):
    body = ''.join(paragraphs)
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
           '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
           f'<w:body>{body}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>')
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CT)
        z.writestr('_rels/.rels', RELS)
        z.writestr('word/document.xml', doc)


def slides_fodp(name, count):
    pages = ''.join(
        f'<draw:page draw:name="p{i}" draw:master-page-name="Default">'
        f'<draw:frame svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="4cm"><draw:text-box>'
        f'<text:p>第 {i} 张幻灯片 Slide {i}</text:p></draw:text-box></draw:frame></draw:page>'
        for i in range(1, count + 1))
    xml = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
           'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0:1.0" '
           'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
           'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">'
           '<office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties '
           'fo:page-width="28cm" fo:page-height="21cm" style:print-orientation="landscape"/></style:page-layout>'
           '</office:automatic-styles><office:master-styles><style:master-page style:name="Default" '
           'style:page-layout-name="PM1"/></office:master-styles>'
           f'<office:body><office:presentation>{pages}</office:presentation></office:body></office:document>')
    with open(name, 'w', encoding='utf-8') as f:
        f.write(xml)


def convert(src, to):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(['soffice', '--headless', '--norestore', f'-env:UserInstallation=file://{profile}',
                        '--convert-to', to, '--outdir', '.', src], check=True)


def to_pptx(src):
    convert(src, 'pptx')


if __name__ == '__main__':
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    docx('lesson.docx', [para('课堂练习 第一页'), para('Lesson exercise, page one.')])
    docx('ten-pages.docx', [para(f'第 {i} 页 Page {i}', page_break=i > 1) + para('这是一段用于测试的文字。' * 20)
                            for i in range(1, 11)])
    slides_fodp('slides.fodp', 2)
    slides_fodp('ten-slides.fodp', 10)
    to_pptx('slides.fodp')
    to_pptx('ten-slides.fodp')
    shutil.copy('../../../standin/demo/scores.xls', 'scores.xls')
    convert('scores.xls', 'xlsx')
