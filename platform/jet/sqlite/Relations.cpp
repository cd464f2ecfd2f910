// Relations between the tables of a database (Relation.h). A relation made
// by CreateRelation lives in memory until it is appended; from then on it
// stands for the stored relation, found by its name, and its members are
// read from the catalog.
#include "platform/jet/sqlite/SqliteEngine.h"

#include "platform/jet/Collation.h"

namespace jet::impl {
namespace {

const std::string RelationSource = "DAO.Relation";
const std::string FieldSource = "DAO.Field";

// Raises the engine's "Invalid operation." error under the given source name.
[[noreturn]] void InvalidOperation(const std::string& source)
{
    Raise(errInvalidOperation, "Invalid operation.", source);
}

// A field of a relation: the primary table's field and the foreign table's.
class RelationField : public Field, public EngineObject {
public:
    // A relation field holds only two names: the primary table's field and the foreign table's.
    // Every other Field member raises an invalid operation, except Attributes, which answers 0.
    RelationField(std::shared_ptr<ErrorState> state, std::string name, std::string foreignName)
        : EngineObject(std::move(state)), FieldName(std::move(name)), Foreign(std::move(foreignName))
    {
    }

    std::string Name() const override { return FieldName; }
    void SetName(const std::string& name) override
    {
        // A field can be renamed only before its relation is stored. After Freeze, CheckChangeable
        // refuses the change.
        Guarded([&] {
            CheckChangeable();
            catalog::CheckName(name);
            FieldName = name;
        });
    }
    std::string ForeignName() const override { return Foreign; }
    void SetForeignName(const std::string& name) override
    {
        Guarded([&] {
            CheckChangeable();
            catalog::CheckName(name);
            Foreign = name;
        });
    }
    // These properties have no meaning for a relation field, so reading or writing them raises
    // through Refused.
    int Type() const override { return Refused<int>(); }
    void SetType(int) override { Refused<void>(); }
    int Size() const override { return Refused<int>(); }
    void SetSize(int) override { Refused<void>(); }
    int Attributes() const override { return 0; }
    void SetAttributes(int) override { Refused<void>(); }
    bool Required() const override { return Refused<bool>(); }
    void SetRequired(bool) override { Refused<void>(); }
    std::string DefaultValue() const override { return Refused<std::string>(); }
    void SetDefaultValue(const std::string&) override { Refused<void>(); }
    int OrdinalPosition() const override { return Refused<int>(); }
    std::string SourceTable() const override { return Refused<std::string>(); }
    std::string SourceField() const override { return Refused<std::string>(); }
    Variant Value() const override { return Refused<Variant>(); }
    void SetValue(const Variant&) override { Refused<void>(); }
    long FieldSize() const override { return Refused<long>(); }
    Collection<Property>& Properties() override { return NoProperties; }
    PropertyPtr CreateProperty(const std::string&, int, const Variant&) override { return Refused<PropertyPtr>(); }

    // Called once the relation is stored, or when a field is built from the catalog. From then on,
    // both names are fixed.
    void Freeze() { Stored = true; }

private:
    // Raises the invalid operation inside Guarded. The lambda never returns, so T is never
    // actually built.
    template <class T>
    T Refused() const
    {
        return Guarded([&]() -> T { InvalidOperation(FieldSource); });
    }
    void CheckChangeable() const
    {
        if (Stored)
            InvalidOperation(FieldSource);
    }

    std::string FieldName;
    std::string Foreign;
    bool Stored = false;
    ListCollection<Property> NoProperties;
};

// The fields of a new relation take appended fields; a stored relation's
// are fixed.
class RelationFields : public ListCollection<Field> {
public:
    // `stored` refers to the owning relation's Stored member. The collection follows it, so it
    // must not outlive its relation.
    explicit RelationFields(const bool& stored) : Stored(stored) {}
    // Takes only RelationField objects, and only while the relation is unstored. A second field
    // with the same name under SameName raises errAlreadyInCollection.
    void Append(const FieldPtr& object) override
    {
        auto field = std::dynamic_pointer_cast<RelationField>(object);
        if (Stored || !field)
            InvalidOperation(RelationSource);
        for (const FieldPtr& existing : Items)
            if (SameName(existing->Name(), field->Name()))
                Raise(errAlreadyInCollection,
                      "Cannot append. An object with that name already exists in the collection.", RelationSource);
        Items.push_back(object);
    }
    // Removes the first field whose name matches under SameName. When none matches, it raises
    // errItemNotFound. A stored relation refuses any delete.
    void Delete(std::string_view name) override
    {
        if (Stored)
            InvalidOperation(RelationSource);
        for (auto item = Items.begin(); item != Items.end(); ++item)
            if (SameName((*item)->Name(), name)) {
                Items.erase(item);
                return;
            }
        Raise(errItemNotFound, "Item not found in this collection.", RelationSource);
    }

private:
    const bool& Stored;
};

// A relation that holds its names, tables and attributes in members until Store. After that,
// Table, ForeignTable, Attributes and Fields are read from the catalog entry found by
// RelationName.
class SqliteRelation : public Relation, public EngineObject {
public:
    SqliteRelation(std::shared_ptr<SqliteDatabase> database, std::string name, std::string table, std::string foreignTable,
                   int attributes)
        : EngineObject(database->Errors()), Db(std::move(database)), RelationName(std::move(name)),
          Primary(std::move(table)), Foreign(std::move(foreignTable)), Flags(attributes), FieldList(Stored)
    {
    }

    std::string Name() const override { return RelationName; }
    void SetName(const std::string& name) override { Change([&] { RelationName = name; }); }
    // A stored relation answers with the catalog's table of that id. When the table is no longer
    // there, the answer is empty.
    std::string Table() const override
    {
        return Guarded([&] { return Stored ? TableName(Definition().TableId) : Primary; });
    }
    void SetTable(const std::string& name) override { Change([&] { Primary = name; }); }
    std::string ForeignTable() const override
    {
        return Guarded([&] { return Stored ? TableName(Definition().ForeignTableId) : Foreign; });
    }
    void SetForeignTable(const std::string& name) override { Change([&] { Foreign = name; }); }
    int Attributes() const override
    {
        return Guarded([&] { return Stored ? Definition().Attributes : Flags; });
    }
    void SetAttributes(int attributes) override { Change([&] { Flags = attributes; }); }
    // A stored relation rebuilds its field list from the catalog on every call, so fields held
    // from an earlier call are not the ones in the list.
    Collection<Field>& Fields() override
    {
        if (Stored)
            ReadFields();
        return FieldList;
    }
    // An empty name is allowed here. Any other name must pass the catalog's name check.
    FieldPtr CreateField(const std::string& name) override
    {
        return Guarded([&]() -> FieldPtr {
            if (!name.empty())
                catalog::CheckName(name);
            return std::make_shared<RelationField>(State, name, "");
        });
    }

    // Relations().Append: the catalog's relation of this one's names.
    void Store(SqliteDatabase& database)
    {
        // The relation can be appended only once, and only to the database that created it.
        if (Stored || &database != Db.get())
            InvalidOperation(RelationSource);
        if (Db->ServesFormat())
            RaiseNotSupported("Relations between tables of installable formats (their files have no place for them)");
        const catalog::Catalog& catalog = Db->Catalog();
        catalog::RelationDef relation;
        relation.Name = RelationName;
        relation.Attributes = Flags;
        const catalog::TableInfo& primary = StoredTable(catalog, Primary);
        const catalog::TableInfo& foreign = StoredTable(catalog, Foreign);
        relation.TableId = primary.Id;
        relation.ForeignTableId = foreign.Id;
        // A relation that involves a linked table is stored without column pairs. Only two local
        // tables have their fields mapped to column ids, and a field name missing from either
        // table raises errItemNotFound.
        if (!primary.IsLink() && !foreign.IsLink())
            for (int i = 0; i < FieldList.Count(); ++i) {
                const FieldPtr field = FieldList.Item(i);
                relation.Columns.push_back(
                    {ColumnOf(primary, field->Name()), ColumnOf(foreign, field->ForeignName())});
            }
        // NoteWrite comes after the catalog change, and only then is the relation marked stored.
        catalog::AddRelation(Db->Sql(), Db->CatalogForChange(), relation);
        Db->NoteWrite();
        Stored = true;
        // Takes the catalog's own spelling of the name, so later lookups through Definition find
        // this entry.
        RelationName = Db->Catalog().FindRelation(relation.Name)->Name;
        // Freezing the fields makes their names fixed, like the relation's own.
        for (const FieldPtr& field : FieldList.Items)
            std::static_pointer_cast<RelationField>(field)->Freeze();
    }
    // A relation the catalog holds.
    void Bind() { Stored = true; }

private:
    // Every setter goes through here, and a stored relation refuses all of them.
    template <class F>
    void Change(F&& change)
    {
        Guarded([&] {
            if (Stored)
                InvalidOperation(RelationSource);
            change();
        });
    }
    // Looks the relation up by name in the current catalog. If it was deleted, possibly by another
    // connection, this raises through RaiseClosed.
    const catalog::RelationDef& Definition() const
    {
        Db->CheckOpen();
        const catalog::RelationDef* relation = Db->Catalog().FindRelation(RelationName);
        if (!relation)
            RaiseClosed();
        return *relation;
    }
    std::string TableName(int tableId) const
    {
        const catalog::TableInfo* table = Db->Catalog().TableById(tableId);
        return table ? table->Name : std::string();
    }
    // Clears the list and rebuilds it from the catalog's column pairs. A column that is no longer
    // in its table gives an empty name instead of an error.
    void ReadFields()
    {
        Guarded([&] {
            const catalog::RelationDef& relation = Definition();
            const catalog::Catalog& catalog = Db->Catalog();
            const catalog::TableInfo* primary = catalog.TableById(relation.TableId);
            const catalog::TableInfo* foreign = catalog.TableById(relation.ForeignTableId);
            FieldList.Items.clear();
            for (const catalog::RelationColumn& column : relation.Columns) {
                const catalog::ColumnDef* key = primary ? primary->ColumnById(column.ColumnId) : nullptr;
                const catalog::ColumnDef* reference = foreign ? foreign->ColumnById(column.ForeignColumnId) : nullptr;
                auto field = std::make_shared<RelationField>(State, key ? key->Name : "",
                                                             reference ? reference->Name : "");
                field->Freeze();
                FieldList.Items.push_back(std::move(field));
            }
        });
    }
    // Finds a table by name for Store. A missing table raises errObjectNotFound with its name.
    static const catalog::TableInfo& StoredTable(const catalog::Catalog& catalog, const std::string& name)
    {
        const catalog::TableInfo* table = catalog.FindTable(name);
        if (!table)
            Raise(errObjectNotFound, "The database engine could not find the object '" + name + "'.", RelationSource);
        return *table;
    }
    static int ColumnOf(const catalog::TableInfo& table, const std::string& name)
    {
        const catalog::ColumnDef* column = table.FindColumn(name);
        if (!column)
            Raise(errItemNotFound, "Item not found in this collection.", RelationSource);
        return column->Id;
    }

    std::shared_ptr<SqliteDatabase> Db;
    std::string RelationName;
    std::string Primary;
    std::string Foreign;
    int Flags;
    bool Stored = false;
    RelationFields FieldList;
};

// Reads the catalog's relations on each call and keeps no objects of its own. So Count and Item
// follow changes made by other connections.
class RelationCollection : public Collection<Relation> {
public:
    explicit RelationCollection(SqliteDatabase& owner) : Owner(owner) {}
    int Count() const override
    {
        return Owner.Guarded([&] {
            Owner.CheckOpen();
            return static_cast<int>(Owner.Catalog().Relations.size());
        });
    }
    // Each call makes a new SqliteRelation that is bound by name to the catalog entry. It starts
    // with empty table names and 0 attributes, because a bound relation reads these from the
    // catalog.
    RelationPtr Item(int index) const override
    {
        return Owner.Guarded([&] {
            Owner.CheckOpen();
            const auto& relations = Owner.Catalog().Relations;
            if (index < 0 || index >= static_cast<int>(relations.size()))
                Raise(errItemNotFound, "Item not found in this collection.", RelationSource);
            return Object(relations[static_cast<std::size_t>(index)].Name);
        });
    }
    using Collection<Relation>::Item;
    // A closed database is left alone here, not refused.
    void Refresh() override
    {
        Owner.Guarded([&] {
            if (!Owner.IsClosed())
                Owner.RefreshCatalog();
        });
    }
    // Only relations this engine created can be appended. Store makes further checks.
    void Append(const RelationPtr& object) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            auto relation = std::dynamic_pointer_cast<SqliteRelation>(object);
            if (!relation)
                InvalidOperation(RelationSource);
            relation->Store(Owner);
        });
    }
    void Delete(std::string_view name) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            // DropRelation gets the name as it was given. The catalog function matches it against
            // the stored relations.
            catalog::DropRelation(Owner.Sql(), Owner.CatalogForChange(), std::string(name));
            Owner.NoteWrite();
        });
    }

private:
    RelationPtr Object(const std::string& name) const
    {
        auto relation = std::make_shared<SqliteRelation>(Owner.shared_from_this(), name, "", "", 0);
        relation->Bind();
        return relation;
    }

    SqliteDatabase& Owner;
};

} // namespace

// Made on first use and kept for the life of the database object.
Collection<Relation>& SqliteDatabase::Relations()
{
    if (!RelationList)
        RelationList = std::make_unique<RelationCollection>(*this);
    return *RelationList;
}

// The new relation exists only in memory until Relations().Append stores it. Its table names are
// checked only at that point.
RelationPtr SqliteDatabase::CreateRelation(const std::string& name, const std::string& table,
                                           const std::string& foreignTable, int attributes)
{
    return Guarded([&]() -> RelationPtr {
        CheckOpen();
        if (!name.empty())
            catalog::CheckName(name);
        return std::make_shared<SqliteRelation>(shared_from_this(), name, table, foreignTable, attributes);
    });
}

} // namespace jet::impl
