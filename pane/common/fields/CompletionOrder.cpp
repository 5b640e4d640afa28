#include "pane/common/fields/CompletionOrder.h"


#include <algorithm>

using Order = ComVantorel_FerloCompletionOrder;

namespace {

// The C locale orders by code points ("Zebra" before "apple"): a program
// run without a language still lists words as the root collation does.
QLocale collationLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

} // namespace

Order::ComVantorel_FerloCompletionOrder() : collator_(collationLocale())
{
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool Order::before(const Word& a, const Word& b)
{
    // Words that collate alike ("Résumé", "resume") keep one fixed order.
    const int byKey = a.key.compare(b.key);
    return byKey != 0 ? byKey < 0 : a.text < b.text;
}

Order::Words Order::sorted(const QStringList& texts) const
{
    Words words;
    words.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        words.push_back({text, collator_.sortKey(text)});
    std::sort(words.begin(), words.end(), &Order::before);
    return words;
}

void Order::merge(Words& into, Words more)
{
    const auto middle = into.size();
    into.insert(into.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    std::inplace_merge(into.begin(), into.begin() + std::ptrdiff_t(middle), into.end(), &Order::before);
}

void Order::insert(Words& into, const QString& text) const
{
    Word word{text, collator_.sortKey(text)};
    into.insert(std::upper_bound(into.begin(), into.end(), word, &Order::before), std::move(word));
}

QStringList Order::matching(const std::vector<const Words*>& lists, const QString& prefix)
{
    // Each list is walked once, in step with the others: the next text is
    // always the least of the lists' next matching ones.
    std::vector<std::size_t> next(lists.size(), 0);
    const auto skipToMatch = [&](std::size_t list) {
        const Words& words = *lists[list];
        while (next[list] < words.size() && !words[next[list]].text.startsWith(prefix, Qt::CaseInsensitive))
            ++next[list];
    };
    for (std::size_t list = 0; list < lists.size(); ++list)
        skipToMatch(list);
    QStringList found;
    for (;;) {
        std::size_t least = lists.size();
        for (std::size_t list = 0; list < lists.size(); ++list)
            if (next[list] < lists[list]->size()
                && (least == lists.size() || before((*lists[list])[next[list]], (*lists[least])[next[least]])))
                least = list;
        if (least == lists.size())
            return found;
        const QString& text = (*lists[least])[next[least]].text;
        // The order is total (key, then text): a text in several lists comes
        // out with its copies in a row.
        if (found.isEmpty() || found.last() != text)
            found.append(text);
        ++next[least];
        skipToMatch(least);
    }
}

QStringList Order::texts(const Words& words)
{
    QStringList texts;
    texts.reserve(qsizetype(words.size()));
    for (const Word& word : words)
        texts.append(word.text);
    return texts;
}
