// SPDX-License-Identifier: GPL-3.0-or-later
#include "guidetext.h"

#include <QFile>
#include <QRegularExpression>

// The guide is compiled into the static library, whose resources the linker keeps only when
// something refers to them.
static void initGuideResources()
{
    // The macro declares the resource's initialiser on the spot, which would get the wrong scope
    // inside a namespace, so this function has to stay outside guide.
    Q_INIT_RESOURCE(guide);
}

namespace guide {

namespace {

// Only the start of the trimmed line counts, so an indented fence and one with a language after it
// ("```cpp") are recognised too.
bool isFence(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

// The heading's text without Markdown's emphasis and code marks.
QString plainHeading(QString heading)
{
    heading.remove(QLatin1Char('`')).remove(QLatin1Char('*'));
    return heading.trimmed();
}

} // namespace

QString text()
{
    // This has to come before the open, since the ":/guide" path exists only once the resource is
    // registered.
    initGuideResources();
    QFile file(QStringLiteral(":/guide/guide.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Letters, digits, "_" and "-" stay, each space becomes its own "-", and the rest is dropped:
// "`inverse`: the modular inverse" gives "inverse-the-modular-inverse". Stored anchors and
// looked-up keys both pass through here, so a change to the rule reaches both sides alike.
QString anchor(const QString &heading)
{
    QString slug;
    for (const QChar c : plainHeading(heading).toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
            slug += c;
        else if (c == QLatin1Char(' '))
            slug += QLatin1Char('-');
    }
    return slug;
}

QString withoutHtml(const QString &markdown)
{
    static const QRegularExpression image(
        QStringLiteral("<img\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(
        QStringLiteral("\\bsrc\\s*=\\s*\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alt(
        QStringLiteral("\\balt\\s*=\\s*\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][^>]*>"));
    QStringList out;
    // Both flags outlive the line: a fence or a comment opened on one line governs the following
    // ones until it closes.
    bool code = false;
    bool comment = false;
    for (QString line : markdown.split(QLatin1Char('\n'))) {
        // A fence inside a comment is comment text and must not switch the code state; in the same
        // way "<!--" inside fenced code is never looked for, because code lines leave the loop
        // before the comment scan.
        if (!comment && isFence(line)) {
            code = !code;
            out << line;
            continue;
        }
        if (code) {
            out << line;
            continue;
        }
        // Comments, on one line or over several.
        QString kept;
        int at = 0;
        // Alternates between text and comment along the line. For "a <!-- b --> c" it keeps "a ",
        // jumps to 6, finds the end at 9, resumes at 12 and keeps " c". A comment without an end
        // here swallows the rest and leaves the flag set for the next line.
        while (at < line.size()) {
            if (comment) {
                const int end = line.indexOf(QLatin1String("-->"), at);
                if (end < 0) {
                    at = int(line.size());
                    break;
                }
                comment = false;
                at = end + 3;
                continue;
            }
            const int start = line.indexOf(QLatin1String("<!--"), at);
            if (start < 0) {
                kept += line.mid(at);
                break;
            }
            kept += line.mid(at, start - at);
            comment = true;
            at = start + 4;
        }
        // Has to be noted before the line is overwritten: it tells a line emptied by removing a
        // comment from one that was blank in the source, which must stay as a paragraph break.
        const bool hadHtml = kept != line;
        line = kept;
        // A line of tags: its pictures stay, as images of their own; the tags go.
        if (line.trimmed().startsWith(QLatin1Char('<'))) {
            QStringList images;
            auto found = image.globalMatch(line);
            while (found.hasNext()) {
                const QString img = found.next().captured(0);
                const QString src = source.match(img).captured(1);
                if (!src.isEmpty())
                    images << QStringLiteral("![%1](%2)").arg(alt.match(img).captured(1), src);
            }
            // The pictures are collected before this, because the tag pattern matches an <img> as
            // well.
            line.remove(tag);
            if (!line.trimmed().isEmpty())
                images.prepend(line.trimmed());
            if (!images.isEmpty()) {
                // The blank lines around and between the pieces make each a paragraph of its own,
                // with any text of the line ahead of its pictures.
                out << QString() << images.join(QLatin1String("\n\n")) << QString();
            } else if (!out.isEmpty() && !out.last().trimmed().isEmpty()) {
                out << QString();
            }
            continue;
        }
        // A line that was only a comment leaves nothing, not even a blank line.
        if (hadHtml && line.trimmed().isEmpty())
            continue;
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

std::vector<Section> sections(const QString &markdown)
{
    // There is one section from the start, so front() and back() are valid even for an empty
    // guide.
    std::vector<Section> result(1);
    bool code = false;
    QStringList lines;
    // Stores the gathered lines in the last section, so it must run before the next section is
    // pushed, and once more after the loop for the final one.
    const auto close = [&] {
        result.back().markdown
            = withoutHtml(lines.join(QLatin1Char('\n'))).trimmed() + QLatin1Char('\n');
        lines.clear();
    };
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        if (isFence(line))
            code = !code;
        const bool heading = !code && line.startsWith(QLatin1Char('#'));
        if (heading) {
            static const QRegularExpression marks(QStringLiteral("^(#+) "));
            // The level is the number of "#" before a space. Without that space nothing matches,
            // the level is 0, and the line is plain text.
            const int level = int(marks.match(line).capturedLength(1));
            const QString title = plainHeading(line.mid(level));
            if (level == 2) {
                close();
                result.push_back({title, {}, {}});
            }
            if (level == 1 && result.size() == 1 && result.front().title.isEmpty())
                result.front().title = title;
            if (level >= 1)
                result.back().anchors << anchor(title);
        }
        // The heading line itself is gathered too, so a section's Markdown opens with its own
        // heading.
        lines << line;
    }
    close();
    return result;
}

int sectionFor(const std::vector<Section> &sections, const QString &key)
{
    // An exact heading anywhere in the guide wins over one that merely starts with the key, hence
    // two passes. Both start at 1, as section 0 is the title and contents.
    const QString wanted = anchor(key);
    for (size_t i = 1; i < sections.size(); ++i)
        if (anchor(sections[i].title) == wanted)
            return int(i);
    // A heading that says more after the key ("inverse: the modular inverse").
    static const QRegularExpression word(
        QStringLiteral("^[\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    // For the key "inverse", the heading "inverse: the modular inverse" fails the first pass, but
    // its leading word matches here.
    for (size_t i = 1; i < sections.size(); ++i)
        if (word.match(sections[i].title).captured(0).compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int sectionWithAnchor(const std::vector<Section> &sections, const QString &name)
{
    // Anchors are stored in lower case, so the name from a link is lowered to match.
    const QString wanted = name.toLower();
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].anchors.contains(wanted))
            return int(i);
    return -1;
}

} // namespace guide
