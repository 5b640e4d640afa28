#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// A model-like object: a name, a number, a date, children and a weak parent.
class BenchNode final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("BenchNode"); }
    QString className() const override { return archivedClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeObject(QStringLiteral("name"), name);
        coder.encodeInteger(QStringLiteral("order"), order);
        coder.encodeObject(QStringLiteral("date"), date);
        coder.encodeObject(QStringLiteral("children"), children);
        coder.encodeConditionalObject(QStringLiteral("parent"), parent.lock());
    }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        name = coder.decodeString(QStringLiteral("name"));
        order = coder.decodeInteger(QStringLiteral("order"));
        date = coder.decodeObject(QStringLiteral("date")).toDate();
        children = coder.decodeObject(QStringLiteral("children")).toArray();
        parent = coder.decodeObjectOfClass<BenchNode>(QStringLiteral("parent"));
        return true;
    }
    QString name;
    qint64 order = 0;
    Date date;
    Array children;
    std::weak_ptr<BenchNode> parent;
};

constexpr int objectCount = 10000;

// A tree of 10,000 nodes, ten children each, every node pointing to its parent.
std::shared_ptr<BenchNode> makeGraph()
{
    ClassRegistry::add<BenchNode>();
    std::vector<std::shared_ptr<BenchNode>> nodes;
    nodes.reserve(objectCount);
    for (int i = 0; i < objectCount; ++i) {
        auto node = std::make_shared<BenchNode>();
        node->name = QStringLiteral("node %1").arg(i);
        node->order = i;
        node->date = Date(7e8 + i);
        if (i > 0) {
            auto& parent = nodes[static_cast<std::size_t>((i - 1) / 10)];
            parent->children.append(node);
            node->parent = parent;
        }
        nodes.push_back(node);
    }
    return nodes.front();
}

void BM_KeyedArchiveEncode(benchmark::State& state)
{
    const auto root = makeGraph();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedArchiver::archivedData(root));
    state.SetItemsProcessed(state.iterations() * objectCount);
}

void BM_KeyedArchiveDecode(benchmark::State& state)
{
    const QByteArray data = KeyedArchiver::archivedData(makeGraph());
    const QStringList allowed{BenchNode::archivedClassName()};
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchivedObject(data, allowed));
    state.SetItemsProcessed(state.iterations() * objectCount);
}

} // namespace

BENCHMARK(BM_KeyedArchiveEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedArchiveDecode)->Unit(benchmark::kMillisecond);
