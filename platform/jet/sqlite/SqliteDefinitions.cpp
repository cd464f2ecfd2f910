// Table, field, index and query definitions and their parameters and
// properties. A definition made by a Create... member lives in memory until it
// is appended; from then on it stands for the stored object (found by its id,
// so a rename does not lose it) and every change goes to the file at once.
#include "platform/jet/sqlite/SqliteEngine.h"

#include "platform/jet/Collation.h"

#include <algorithm>

namespace jet::impl {
namespace {

const std::string TableDefSource = "DAO.TableDef";
const std::string FieldSource = "DAO.Field";

// Declared [[noreturn]] so that callers may use it as the last step of a branch or of a lambda
// that must return a value, as the Value and FieldSize lambdas of DefinitionField do.
[[noreturn]] void InvalidOperation(const std::string& source)
{
    Raise(errInvalidOperation, "Invalid operation.", source);
}

// The error always names the table-definition source, even when the field, index or property
// collections raise it.
[[noreturn]] void AlreadyInCollection()
{
    Raise(errAlreadyInCollection, "Cannot append. An object with that name already exists in the collection.",
          TableDefSource);
}

// An empty name passes without a check, so a Create... member can make an unnamed object; the
// Append members call catalog::CheckName on the name, so the check happens there instead.
void CheckNameIfGiven(const std::string& name)
{
    if (!name.empty())
        catalog::CheckName(name);
}

// ---------------------------------------------------------------- property

class SqliteProperty : public Property, public EngineObject {
public:
    // Holds a copy of the property's definition. Db stays null until Bind, so before that every
    // change stays in memory only.
    SqliteProperty(std::shared_ptr<ErrorState> state, catalog::PropertyDef definition)
        : EngineObject(std::move(state)), Definition(std::move(definition))
    {
    }
    std::string Name() const override { return Definition.Name; }
    int Type() const override { return Definition.Type; }
    Variant Value() const override { return Definition.Value; }
    void SetValue(const Variant& value) override
    {
        // While bound, the catalog write comes first, on a copy of the definition; if SetProperty
        // raises, Definition keeps its old value, so memory and file do not disagree.
        Guarded([&] {
            if (Db) {
                catalog::PropertyDef changed = Definition;
                changed.Value = value;
                catalog::SetProperty(Db->Sql(), Db->CatalogForChange(), TableId, ColumnId, changed);
            }
            Definition.Value = value;
        });
    }
    // Called when the owning field is bound to its column, when a property is appended to a bound
    // field, and on each property listed from a stored column.
    void Bind(std::shared_ptr<SqliteDatabase> database, int tableId, int columnId)
    {
        Db = std::move(database);
        TableId = tableId;
        ColumnId = columnId;
    }
    const catalog::PropertyDef& Def() const { return Definition; }

private:
    catalog::PropertyDef Definition;
    std::shared_ptr<SqliteDatabase> Db;
    int TableId = 0;
    int ColumnId = 0;
};

// ------------------------------------------------------------------- field

class DefinitionField;

// Builds its list fresh from the owning field on each call instead of keeping one, so it always
// reflects the field's current state. The owner reference is valid because the field holds this
// collection as a member.
class FieldPropertyCollection : public Collection<Property> {
public:
    explicit FieldPropertyCollection(DefinitionField& owner) : Owner(owner) {}
    int Count() const override;
    PropertyPtr Item(int index) const override;
    using Collection<Property>::Item;
    void Append(const PropertyPtr& object) override;

private:
    std::vector<PropertyPtr> Items() const;
    DefinitionField& Owner;
};

// A field of a table definition or of an index.
class DefinitionField : public Field, public EngineObject, public std::enable_shared_from_this<DefinitionField> {
public:
    enum class Role { TableField, IndexField };

    // EngineObject is initialised from database->Errors() before Db takes the pointer, because
    // bases are built before members. Props is declared last and takes *this, so it only stores
    // the reference.
    DefinitionField(std::shared_ptr<SqliteDatabase> database, Role role, catalog::ColumnDef data)
        : EngineObject(database->Errors()), Db(std::move(database)), FieldRole(role), Data(std::move(data)),
          Props(*this)
    {
    }

    // Once bound, the name is read from the catalog by id on every call, so a rename made through
    // another object for the same column shows here too.
    std::string Name() const override
    {
        return Guarded([&] {
            if (!IsBound())
                return Data.Name;
            return Column().Name;
        });
    }
    // The name is checked even while unbound. A bound index field only points at a table column,
    // so renaming through it is refused; a bound table field renames the stored column at once.
    void SetName(const std::string& name) override
    {
        Guarded([&] {
            catalog::CheckName(name);
            if (!IsBound()) {
                Data.Name = name;
                return;
            }
            if (FieldRole == Role::IndexField)
                InvalidOperation(FieldSource);
            catalog::RenameColumn(Db->Sql(), Db->CatalogForChange(), TableId, ColumnId, name);
            Db->NoteWrite();
        });
    }
    int Type() const override
    {
        return Guarded([&] { return IsBound() ? Column().Type : Data.Type; });
    }
    // Type, size and attributes can only be set before the field is appended; afterwards each of
    // these setters raises.
    void SetType(int type) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation(FieldSource);
            Data.Type = type;
        });
    }
    int Size() const override
    {
        return Guarded([&] { return IsBound() ? Column().Size : Data.Size; });
    }
    void SetSize(int size) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation(FieldSource);
            Data.Size = size;
        });
    }
    // A bound index field reports only the descending flag of its index column, giving either
    // dbDescending or 0; no other attribute bits come from the table column.
    int Attributes() const override
    {
        return Guarded([&] {
            if (!IsBound())
                return Data.Attributes;
            if (FieldRole == Role::IndexField)
                return IndexColumn().Descending ? static_cast<int>(dbDescending) : 0;
            return Column().Attributes;
        });
    }
    void SetAttributes(int attributes) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation(FieldSource);
            Data.Attributes = attributes;
        });
    }
    bool Required() const override
    {
        return Guarded([&] { return IsBound() ? Column().Required : Data.Required; });
    }
    void SetRequired(bool required) override
    {
        Guarded([&] {
            if (!IsBound()) {
                Data.Required = required;
                return;
            }
            if (FieldRole == Role::IndexField)
                InvalidOperation(FieldSource);
            catalog::SetRequired(Db->Sql(), Db->CatalogForChange(), TableId, ColumnId, required);
            Db->NoteWrite();
        });
    }
    std::string DefaultValue() const override
    {
        return Guarded([&] { return IsBound() ? Column().DefaultValue : Data.DefaultValue; });
    }
    // While unbound, catalog::DefaultSql is called with the field's current type and its result is
    // not kept; if it raises, the default stays unchanged. The type should therefore be set before
    // the default.
    void SetDefaultValue(const std::string& expression) override
    {
        Guarded([&] {
            if (!IsBound()) {
                catalog::DefaultSql(Data.Type, expression);
                Data.DefaultValue = expression;
                return;
            }
            if (FieldRole == Role::IndexField)
                InvalidOperation(FieldSource);
            catalog::SetDefault(Db->Sql(), Db->CatalogForChange(), TableId, ColumnId, expression);
            Db->NoteWrite();
        });
    }
    // The zero-based position is the distance from the start of the table's column vector to the
    // column, which holds only because Column() returns a reference into that same vector; a third
    // column gives 2. An unbound field reports 0.
    int OrdinalPosition() const override
    {
        return Guarded([&] {
            if (!IsBound())
                return 0;
            const catalog::TableInfo& table = Table();
            const catalog::ColumnDef& column = Column();
            return static_cast<int>(&column - table.Columns.data());
        });
    }
    std::string SourceTable() const override
    {
        return Guarded([&] { return IsBound() ? Table().Name : std::string(); });
    }
    std::string SourceField() const override
    {
        return Guarded([&] { return IsBound() ? Column().Name : std::string(); });
    }
    // A definition field has no row value, so reading or writing a value, or asking its size,
    // always raises.
    Variant Value() const override
    {
        return Guarded([&]() -> Variant { InvalidOperation(FieldSource); });
    }
    void SetValue(const Variant&) override
    {
        Guarded([&] { InvalidOperation(FieldSource); });
    }
    long FieldSize() const override
    {
        return Guarded([&]() -> long { InvalidOperation(FieldSource); });
    }
    Collection<Property>& Properties() override { return Props; }
    // The property stays unbound until it is appended through Properties(); index fields take no
    // properties.
    PropertyPtr CreateProperty(const std::string& name, int type, const Variant& value) override
    {
        return Guarded([&]() -> PropertyPtr {
            if (FieldRole == Role::IndexField)
                InvalidOperation(FieldSource);
            catalog::CheckName(name);
            return std::make_shared<SqliteProperty>(State, catalog::PropertyDef{name, type, value});
        });
    }

    // Catalog ids start at 1 (BindTableDef assigns i + 1), so 0 marks a field that has not been
    // appended yet.
    bool IsBound() const { return TableId != 0; }
    Role FieldKind() const { return FieldRole; }
    // Mutable access for the collections, which read the pending definition when they append or
    // describe the field.
    catalog::ColumnDef& Pending() { return Data; }
    std::vector<std::shared_ptr<SqliteProperty>>& PendingProperties() { return NewProperties; }
    // Properties added before the append are bound along with the field, so from here on their
    // SetValue writes to the file. The list is then emptied because the property collection of a
    // bound field reads the stored properties from the catalog.
    void BindColumn(int tableId, int columnId)
    {
        TableId = tableId;
        ColumnId = columnId;
        for (const auto& property : NewProperties)
            property->Bind(Db, tableId, columnId);
        NewProperties.clear();
    }
    // An index field keeps the index id and its position in the index rather than a column id;
    // Column_Id and Column look the table column up through that index entry each time.
    void BindIndexColumn(int tableId, int indexId, std::size_t position)
    {
        TableId = tableId;
        IndexId = indexId;
        Position = position;
    }
    SqliteDatabase& Database() const { return *Db; }
    std::shared_ptr<SqliteDatabase> DatabasePtr() const { return Db; }
    int Table_Id() const { return TableId; }
    int Column_Id() const { return FieldRole == Role::TableField ? ColumnId : IndexColumn().ColumnId; }
    // The values are read when the list is built, so a list built before a change does not see it.
    // Type and OrdinalPosition are narrowed to 16-bit Smallint values.
    std::vector<PropertyPtr> BuiltIn() const
    {
        return {
            std::make_shared<ValueProperty>("Name", dbText, Variant(Name())),
            std::make_shared<ValueProperty>("Type", dbInteger, Variant::Smallint(static_cast<std::int16_t>(Type()))),
            std::make_shared<ValueProperty>("Size", dbLong, Variant(Size())),
            std::make_shared<ValueProperty>("Attributes", dbLong, Variant(Attributes())),
            std::make_shared<ValueProperty>("Required", dbBoolean, Variant(Required())),
            std::make_shared<ValueProperty>("DefaultValue", dbText, Variant(DefaultValue())),
            std::make_shared<ValueProperty>("OrdinalPosition", dbInteger,
                                            Variant::Smallint(static_cast<std::int16_t>(OrdinalPosition()))),
        };
    }

private:
    // Raises as closed when the catalog no longer has a table with this id.
    const catalog::TableInfo& Table() const
    {
        const catalog::TableInfo* table = Db->Catalog().TableById(TableId);
        if (!table)
            RaiseClosed();
        return *table;
    }
    // Matches the index by id and the column by position; a missing index or a position past its
    // end raises as closed.
    const catalog::IndexColumn& IndexColumn() const
    {
        for (const catalog::IndexDef& index : Table().Indexes)
            if (index.Id == IndexId && Position < index.Columns.size())
                return index.Columns[Position];
        RaiseClosed();
    }
    const catalog::ColumnDef& Column() const
    {
        const catalog::TableInfo& table = Table();
        const int id = FieldRole == Role::TableField ? ColumnId : IndexColumn().ColumnId;
        const catalog::ColumnDef* column = table.ColumnById(id);
        if (!column)
            RaiseClosed();
        return *column;
    }

    // Shared ownership keeps the database object alive for as long as any field made from it
    // exists.
    std::shared_ptr<SqliteDatabase> Db;
    Role FieldRole;
    // Holds the definition before the append; once bound, the getters read the catalog instead.
    catalog::ColumnDef Data;
    std::vector<std::shared_ptr<SqliteProperty>> NewProperties;
    int TableId = 0;
    int ColumnId = 0;
    int IndexId = 0;
    std::size_t Position = 0;
    FieldPropertyCollection Props;
};

// Built-in properties always come first, seven of them, followed by the pending properties of an
// unbound field or the stored properties of a bound table field. For example, a bound table field
// with two stored properties lists nine items, and index 7 is the first stored one. A bound index
// field lists only the built-ins.
std::vector<PropertyPtr> FieldPropertyCollection::Items() const
{
    std::vector<PropertyPtr> items = Owner.BuiltIn();
    if (!Owner.IsBound()) {
        for (const auto& property : Owner.PendingProperties())
            items.push_back(property);
        return items;
    }
    if (Owner.FieldKind() == DefinitionField::Role::IndexField)
        return items;
    const catalog::TableInfo* table = Owner.Database().Catalog().TableById(Owner.Table_Id());
    const catalog::ColumnDef* column = table ? table->ColumnById(Owner.Column_Id()) : nullptr;
    if (column) {
        for (const catalog::PropertyDef& definition : column->Properties) {
            // Each call wraps the stored definitions in new objects bound to the column, so a
            // SetValue on any of them writes through to the file.
            auto property = std::make_shared<SqliteProperty>(Owner.Errors(), definition);
            property->Bind(Owner.DatabasePtr(), Owner.Table_Id(), Owner.Column_Id());
            items.push_back(property);
        }
    }
    return items;
}

int FieldPropertyCollection::Count() const
{
    return Owner.Guarded([&] { return static_cast<int>(Items().size()); });
}

// The whole list is rebuilt for every lookup, so an index is checked against the current count.
PropertyPtr FieldPropertyCollection::Item(int index) const
{
    return Owner.Guarded([&] {
        const std::vector<PropertyPtr> items = Items();
        if (index < 0 || index >= static_cast<int>(items.size()))
            Raise(errItemNotFound, "Item not found in this collection.", FieldSource);
        return items[static_cast<std::size_t>(index)];
    });
}

// Only SqliteProperty objects are accepted, and never on an index field. The name is compared with
// every listed item, including the built-ins, so a property named "Name" is refused.
void FieldPropertyCollection::Append(const PropertyPtr& object)
{
    Owner.Guarded([&] {
        auto property = std::dynamic_pointer_cast<SqliteProperty>(object);
        if (!property || Owner.FieldKind() == DefinitionField::Role::IndexField)
            InvalidOperation(FieldSource);
        for (const PropertyPtr& existing : Items())
            if (SameName(existing->Name(), property->Name()))
                AlreadyInCollection();
        // An unbound field keeps the property until BindColumn; a bound one stores it at once and
        // then binds the object so later changes also go to the file.
        if (!Owner.IsBound()) {
            Owner.PendingProperties().push_back(property);
            return;
        }
        catalog::AddProperty(Owner.Database().Sql(), Owner.Database().CatalogForChange(), Owner.Table_Id(),
                             Owner.Column_Id(), property->Def());
        property->Bind(Owner.DatabasePtr(), Owner.Table_Id(), Owner.Column_Id());
    });
}

// ------------------------------------------------------------------- index

class SqliteIndex;

// Serves the pending fields of a new index, or fields made on demand for a stored index.
class IndexFieldCollection : public Collection<Field> {
public:
    explicit IndexFieldCollection(SqliteIndex& owner) : Owner(owner) {}
    int Count() const override;
    FieldPtr Item(int index) const override;
    using Collection<Field>::Item;
    void Append(const FieldPtr& object) override;

private:
    SqliteIndex& Owner;
};

// Its state is left public so that the index collection and the table-definition code can read and
// bind it directly.
class SqliteIndex : public Index, public EngineObject {
public:
    SqliteIndex(std::shared_ptr<SqliteDatabase> database, std::string name)
        : EngineObject(database->Errors()), Db(std::move(database)), NameValue(std::move(name)), FieldList(*this)
    {
    }

    std::string Name() const override
    {
        // A bound index reads its name from the catalog by id; NameValue is used only before
        // binding.
        return Guarded([&] { return IsBound() ? Stored().Name : NameValue; });
    }
    void SetName(const std::string& name) override
    {
        Guarded([&] {
            catalog::CheckName(name);
            if (!IsBound()) {
                NameValue = name;
                return;
            }
            catalog::RenameIndex(Db->Sql(), Db->CatalogForChange(), TableId, IndexId, name);
        });
    }
    bool Primary() const override
    {
        return Guarded([&] { return IsBound() ? Stored().Primary : PrimaryValue; });
    }
    // Primary and Unique are fixed once the index is stored; their setters then raise.
    void SetPrimary(bool primary) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation("DAO.Index");
            PrimaryValue = primary;
        });
    }
    bool Unique() const override
    {
        // Before binding, a primary index always counts as unique: Primary true with Unique false
        // still reports true.
        return Guarded([&] { return IsBound() ? Stored().Unique : UniqueValue || PrimaryValue; });
    }
    void SetUnique(bool unique) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation("DAO.Index");
            UniqueValue = unique;
        });
    }
    Collection<Field>& Fields() override { return FieldList; }
    // Only the field's name and attributes matter here: Describe looks the name up in the table
    // and reads the dbDescending bit.
    FieldPtr CreateField(const std::string& name) override
    {
        return Guarded([&]() -> FieldPtr {
            CheckNameIfGiven(name);
            catalog::ColumnDef data;
            data.Name = name;
            return std::make_shared<DefinitionField>(Db, DefinitionField::Role::IndexField, data);
        });
    }

    bool IsBound() const { return TableId != 0; }
    // Searches the table's indexes for this index id and raises as closed when the table or the
    // index is gone.
    const catalog::IndexDef& Stored() const
    {
        const catalog::TableInfo* table = Db->Catalog().TableById(TableId);
        if (table)
            for (const catalog::IndexDef& index : table->Indexes)
                if (index.Id == IndexId)
                    return index;
        RaiseClosed();
    }
    // Each pending field takes its position in the list, so field i reads column i of the stored
    // index.
    void Bind(int tableId, int indexId)
    {
        TableId = tableId;
        IndexId = indexId;
        for (std::size_t i = 0; i < NewFields.size(); ++i)
            NewFields[i]->BindIndexColumn(tableId, indexId, i);
    }
    // The catalog entry of a new index over the given table.
    catalog::IndexDef Describe(const catalog::TableInfo& table) const
    {
        // Each pending field's name is resolved to a column id in the given table, which may be
        // the in-memory table from DescribeNewTableDef with ids 1 to n. For example, a field named
        // after the second column with dbDescending set becomes {2, true}. A name not in the table
        // raises item-not-found.
        catalog::IndexDef index;
        index.Name = NameValue;
        index.Primary = PrimaryValue;
        // Primary implies unique in the stored entry as well.
        index.Unique = UniqueValue || PrimaryValue;
        for (const auto& field : NewFields) {
            const catalog::ColumnDef* column = table.FindColumn(field->Pending().Name);
            if (!column)
                Raise(errItemNotFound, "Item not found in this collection. (No field '" + field->Pending().Name
                                           + "' in table '" + table.Name + "')",
                      "DAO.Index");
            index.Columns.push_back({column->Id, (field->Pending().Attributes & dbDescending) != 0});
        }
        return index;
    }

    std::shared_ptr<SqliteDatabase> Db;
    std::string NameValue;
    bool PrimaryValue = false;
    bool UniqueValue = false;
    // Fields appended before the index itself is appended, in key order.
    std::vector<std::shared_ptr<DefinitionField>> NewFields;
    int TableId = 0;
    int IndexId = 0;

private:
    IndexFieldCollection FieldList;
};

// A stored index counts the columns of its catalog entry; a new one counts its pending fields.
int IndexFieldCollection::Count() const
{
    return Owner.Guarded([&] {
        return static_cast<int>(Owner.IsBound() ? Owner.Stored().Columns.size() : Owner.NewFields.size());
    });
}

// A stored index returns a new field object on each call, bound to that position; for a new index
// the pending field itself is returned.
FieldPtr IndexFieldCollection::Item(int index) const
{
    return Owner.Guarded([&]() -> FieldPtr {
        if (index < 0 || index >= Count())
            Raise(errItemNotFound, "Item not found in this collection.", "DAO.Index");
        if (!Owner.IsBound())
            return Owner.NewFields[static_cast<std::size_t>(index)];
        auto field = std::make_shared<DefinitionField>(Owner.Db, DefinitionField::Role::IndexField,
                                                       catalog::ColumnDef());
        field->BindIndexColumn(Owner.TableId, Owner.IndexId, static_cast<std::size_t>(index));
        return field;
    });
}

// Fields can be added only while both the field and the index are unbound. Duplicate names are
// checked only against the fields already pending on this index.
void IndexFieldCollection::Append(const FieldPtr& object)
{
    Owner.Guarded([&] {
        auto field = std::dynamic_pointer_cast<DefinitionField>(object);
        if (!field || field->IsBound() || Owner.IsBound())
            InvalidOperation("DAO.Index");
        catalog::CheckName(field->Pending().Name);
        for (const auto& existing : Owner.NewFields)
            if (SameName(existing->Pending().Name, field->Pending().Name))
                AlreadyInCollection();
        Owner.NewFields.push_back(field);
    });
}

// ---------------------------------------------------------------- tabledef

class SqliteTableDef;

// Like the other collections, it reads the owner's pending lists before the append and the catalog
// afterwards.
class TableFieldCollection : public Collection<Field> {
public:
    explicit TableFieldCollection(SqliteTableDef& owner) : Owner(owner) {}
    int Count() const override;
    FieldPtr Item(int index) const override;
    using Collection<Field>::Item;
    void Refresh() override;
    void Append(const FieldPtr& object) override;
    void Delete(std::string_view name) override;

private:
    SqliteTableDef& Owner;
};

class TableIndexCollection : public Collection<Index> {
public:
    explicit TableIndexCollection(SqliteTableDef& owner) : Owner(owner) {}
    int Count() const override;
    IndexPtr Item(int index) const override;
    using Collection<Index>::Item;
    void Refresh() override;
    void Append(const IndexPtr& object) override;
    void Delete(std::string_view name) override;

private:
    SqliteTableDef& Owner;
};

// A TableId of 0 means a new definition held in memory; the value fields below are read only while
// it is 0.
class SqliteTableDef : public TableDef, public EngineObject {
public:
    SqliteTableDef(std::shared_ptr<SqliteDatabase> database, int tableId)
        : EngineObject(database->Errors()), Db(std::move(database)), TableId(tableId), FieldList(*this),
          IndexList(*this)
    {
    }

    std::string Name() const override
    {
        return Guarded([&] { return IsBound() ? Table().Name : NameValue; });
    }
    void SetName(const std::string& name) override
    {
        Guarded([&] {
            catalog::CheckName(name);
            if (!IsBound()) {
                NameValue = name;
                return;
            }
            catalog::RenameTable(Db->Sql(), Db->CatalogForChange(), TableId, name);
            Db->NoteWrite();
        });
    }
    int Attributes() const override
    {
        return Guarded([&] { return IsBound() ? Table().Attributes : AttributesValue; });
    }
    void SetAttributes(int attributes) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation(TableDefSource);
            AttributesValue = attributes;
        });
    }
    // On a bound linked table, a connect set with SetConnect is reported here before RefreshLink
    // has written it.
    std::string Connect() const override
    {
        return Guarded([&] {
            if (!IsBound())
                return ConnectValue;
            return PendingConnect.empty() ? Table().Connect : PendingConnect;
        });
    }
    // A bound table accepts a new connect only if it is a link, and only keeps it pending; nothing
    // is written until RefreshLink.
    void SetConnect(const std::string& connect) override
    {
        Guarded([&] {
            if (!IsBound()) {
                ConnectValue = connect;
                return;
            }
            if (!Table().IsLink())
                InvalidOperation(TableDefSource);
            PendingConnect = connect;
        });
    }
    std::string SourceTableName() const override
    {
        return Guarded([&] { return IsBound() ? Table().SourceTable : SourceValue; });
    }
    void SetSourceTableName(const std::string& name) override
    {
        Guarded([&] {
            if (IsBound())
                InvalidOperation(TableDefSource);
            SourceValue = name;
        });
    }
    // Works on a copy of the stored table info that carries the connect to use. An ODBC link gets
    // its stored connect from PrepareOdbcLink; any other link normalizes the connect and calls
    // LinkedTable, whose result is not used here. If any step raises, the catalog is left as it
    // was and the pending connect is kept.
    void RefreshLink() override
    {
        Guarded([&] {
            if (!IsBound() || !Table().IsLink())
                InvalidOperation(TableDefSource);
            const std::string connect = PendingConnect.empty() ? Table().Connect : PendingConnect;
            catalog::TableInfo probe = Table();
            probe.Connect = connect;
            if (SqliteDatabase::IsOdbcLink(probe)) {
                probe.Connect = Db->PrepareOdbcLink(probe);  // reads the source's definition again
            } else {
                probe.Connect = NormalizedLinkConnect(connect);
                Db->LinkedTable(probe);
            }
            // Only after the new connect has been checked is the link written; the pending value
            // is then cleared so Connect reads the catalog again.
            catalog::SetLink(Db->Sql(), Db->CatalogForChange(), TableId, probe.Connect, probe.SourceTable);
            PendingConnect.clear();
            Db->NoteWrite();
        });
    }
    Collection<Field>& Fields() override { return FieldList; }
    Collection<Index>& Indexes() override { return IndexList; }
    FieldPtr CreateField(const std::string& name, int type, int size) override
    {
        return Guarded([&]() -> FieldPtr {
            CheckNameIfGiven(name);
            catalog::ColumnDef data;
            data.Name = name;
            data.Type = type;
            data.Size = size;
            return std::make_shared<DefinitionField>(Db, DefinitionField::Role::TableField, data);
        });
    }
    IndexPtr CreateIndex(const std::string& name) override
    {
        return Guarded([&]() -> IndexPtr {
            CheckNameIfGiven(name);
            return std::make_shared<SqliteIndex>(Db, name);
        });
    }
    // A definition that has not been appended has no dates and reports Null.
    Variant DateCreated() const override
    {
        return Guarded([&] { return IsBound() ? Variant::Date(Table().Created) : Variant::Null(); });
    }
    Variant LastUpdated() const override
    {
        return Guarded([&] { return IsBound() ? Variant::Date(Table().Updated) : Variant::Null(); });
    }

    bool IsBound() const { return TableId != 0; }
    const catalog::TableInfo& Table() const
    {
        const catalog::TableInfo* table = Db->Catalog().TableById(TableId);
        if (!table)
            RaiseClosed();
        return *table;
    }
    // System tables and linked tables cannot be changed; the collections call this before every
    // change to a bound table's structure.
    void CheckWritable() const
    {
        const catalog::TableInfo& table = Table();
        if (table.IsSystem() || table.IsLink())
            Raise(errReadOnly, "Cannot update. Database or object is read-only.", TableDefSource);
    }

    std::shared_ptr<SqliteDatabase> Db;
    int TableId;
    std::string NameValue;
    int AttributesValue = 0;
    std::string ConnectValue;
    std::string SourceValue;
    // Connect given to a bound linked table and not yet written by RefreshLink.
    std::string PendingConnect;
    // Fields and indexes appended before the table itself; BindTableDef empties both lists once
    // they are stored.
    std::vector<std::shared_ptr<DefinitionField>> NewFields;
    std::vector<std::shared_ptr<SqliteIndex>> NewIndexes;

private:
    TableFieldCollection FieldList;
    TableIndexCollection IndexList;
};

// A linked table counts the columns of the source's definition from LinkedTable, not the columns
// held in the catalog.
int TableFieldCollection::Count() const
{
    return Owner.Guarded([&] {
        if (!Owner.IsBound())
            return static_cast<int>(Owner.NewFields.size());
        const catalog::TableInfo& table = Owner.Table();
        return static_cast<int>(table.IsLink() ? Owner.Db->LinkedTable(table).Columns.size() : table.Columns.size());
    });
}

FieldPtr TableFieldCollection::Item(int index) const
{
    return Owner.Guarded([&]() -> FieldPtr {
        if (index < 0 || index >= Count())
            Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
        // A new table returns the pending field object itself, so changes made through it still
        // reach the append.
        if (!Owner.IsBound())
            return Owner.NewFields[static_cast<std::size_t>(index)];
        const catalog::TableInfo& table = Owner.Table();
        // The copy is never bound, so its setters change only that copy and never touch the file.
        if (table.IsLink()) {
            // A linked table's fields are read-only copies of the source's.
            auto field = std::make_shared<DefinitionField>(Owner.Db, DefinitionField::Role::TableField,
                                                           Owner.Db->LinkedTable(table).Columns[static_cast<std::size_t>(index)]);
            return field;
        }
        // For a local table, a new field object is made on each call and bound to the column id
        // found at that position.
        auto field = std::make_shared<DefinitionField>(Owner.Db, DefinitionField::Role::TableField,
                                                       catalog::ColumnDef());
        field->BindColumn(Owner.TableId, table.Columns[static_cast<std::size_t>(index)].Id);
        return field;
    });
}

// A new definition has nothing stored to reload, so refresh does nothing for it.
void TableFieldCollection::Refresh()
{
    if (Owner.IsBound())
        Owner.Db->RefreshCatalog();
}

// Only unbound table fields can be appended. On a new table the field is kept pending after a
// check for duplicate names; on a stored table it is written at once.
void TableFieldCollection::Append(const FieldPtr& object)
{
    Owner.Guarded([&] {
        auto field = std::dynamic_pointer_cast<DefinitionField>(object);
        if (!field || field->IsBound() || field->FieldKind() != DefinitionField::Role::TableField)
            InvalidOperation(TableDefSource);
        catalog::CheckName(field->Pending().Name);
        if (!Owner.IsBound()) {
            for (const auto& existing : Owner.NewFields)
                if (SameName(existing->Pending().Name, field->Pending().Name))
                    AlreadyInCollection();
            Owner.NewFields.push_back(field);
            return;
        }
        Owner.CheckWritable();
        // The pending properties go into the column definition so that they are stored together
        // with the column.
        catalog::ColumnDef column = field->Pending();
        for (const auto& property : field->PendingProperties())
            column.Properties.push_back(property->Def());
        catalog::AddColumn(Owner.Db->Sql(), Owner.Db->CatalogForChange(), Owner.TableId, column);
        Owner.Db->NoteWrite();
        // The id assigned by the catalog is found by looking up the just-added column by name, and
        // the field object is bound to it so later changes go to the file.
        field->BindColumn(Owner.TableId, Owner.Table().FindColumn(column.Name)->Id);
    });
}

// On a new table this removes the first pending field with a matching name; on a stored table it
// drops the column from the file after the writability check.
void TableFieldCollection::Delete(std::string_view name)
{
    Owner.Guarded([&] {
        if (!Owner.IsBound()) {
            auto& fields = Owner.NewFields;
            const auto found = std::find_if(fields.begin(), fields.end(),
                                            [&](const auto& field) { return SameName(field->Pending().Name, name); });
            if (found == fields.end())
                Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
            fields.erase(found);
            return;
        }
        Owner.CheckWritable();
        const catalog::ColumnDef* column = Owner.Table().FindColumn(name);
        if (!column)
            Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
        catalog::DropColumn(Owner.Db->Sql(), Owner.Db->CatalogForChange(), Owner.TableId, column->Id);
        Owner.Db->NoteWrite();
    });
}

int TableIndexCollection::Count() const
{
    return Owner.Guarded([&] {
        // A stored table counts the indexes in its catalog entry; a new one counts its pending
        // indexes.
        return static_cast<int>(Owner.IsBound() ? Owner.Table().Indexes.size() : Owner.NewIndexes.size());
    });
}

IndexPtr TableIndexCollection::Item(int index) const
{
    return Owner.Guarded([&]() -> IndexPtr {
        if (index < 0 || index >= Count())
            Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
        if (!Owner.IsBound())
            return Owner.NewIndexes[static_cast<std::size_t>(index)];
        // The empty name is never read, because a bound index takes its name from the catalog.
        auto stored = std::make_shared<SqliteIndex>(Owner.Db, "");
        stored->Bind(Owner.TableId, Owner.Table().Indexes[static_cast<std::size_t>(index)].Id);
        return stored;
    });
}

void TableIndexCollection::Refresh()
{
    if (Owner.IsBound())
        Owner.Db->RefreshCatalog();
}

// A stored table needs the index described over its current columns, so every field name must
// already exist there. After AddIndex, the new id is found by the index's name and the object is
// bound so later renames go to the file.
void TableIndexCollection::Append(const IndexPtr& object)
{
    Owner.Guarded([&] {
        auto index = std::dynamic_pointer_cast<SqliteIndex>(object);
        if (!index || index->IsBound())
            InvalidOperation(TableDefSource);
        catalog::CheckName(index->NameValue);
        if (!Owner.IsBound()) {
            for (const auto& existing : Owner.NewIndexes)
                if (SameName(existing->NameValue, index->NameValue))
                    AlreadyInCollection();
            Owner.NewIndexes.push_back(index);
            return;
        }
        Owner.CheckWritable();
        const catalog::IndexDef definition = index->Describe(Owner.Table());
        catalog::AddIndex(Owner.Db->Sql(), Owner.Db->CatalogForChange(), Owner.TableId, definition);
        Owner.Db->NoteWrite();
        index->Bind(Owner.TableId, Owner.Table().FindIndex(definition.Name)->Id);
    });
}

// Works like field deletion: it removes a pending entry by name, or drops the stored index after
// the writability check.
void TableIndexCollection::Delete(std::string_view name)
{
    Owner.Guarded([&] {
        if (!Owner.IsBound()) {
            auto& indexes = Owner.NewIndexes;
            const auto found = std::find_if(indexes.begin(), indexes.end(),
                                            [&](const auto& index) { return SameName(index->NameValue, name); });
            if (found == indexes.end())
                Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
            indexes.erase(found);
            return;
        }
        Owner.CheckWritable();
        const catalog::IndexDef* index = Owner.Table().FindIndex(name);
        if (!index)
            Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
        catalog::DropIndex(Owner.Db->Sql(), Owner.Db->CatalogForChange(), Owner.TableId, index->Id);
        Owner.Db->NoteWrite();
    });
}

// ---------------------------------------------------------------- querydef

class SqliteParameter : public Parameter, public EngineObject {
public:
    // Every parameter reports input direction; the value starts empty until SetValue or
    // RenewParameters fills it.
    SqliteParameter(std::shared_ptr<ErrorState> state, sql::DeclaredParameter declared)
        : EngineObject(std::move(state)), Declared(std::move(declared))
    {
    }
    std::string Name() const override { return Declared.Name; }
    int Type() const override { return Declared.Type; }
    int Direction() const override { return dbParamInput; }
    Variant Value() const override { return ValueHeld; }
    void SetValue(const Variant& value) override
    {
        Guarded([&] {
            ParameterValue(Declared.Type, value, Declared.Name);  // refuses what does not convert
            // What is kept is the value as given, not the converted result.
            ValueHeld = value;
        });
    }

private:
    sql::DeclaredParameter Declared;
    Variant ValueHeld;
};

// Owner is a weak pointer, so a query definition does not keep its database alive; every use goes
// through Database(), which raises as closed once the database is gone. A stored query reads its
// SQL and connect from the catalog by name on each call, while a temporary one keeps them in
// memory.
class SqliteQueryDef : public QueryDef, public EngineObject {
public:
    SqliteQueryDef(const std::shared_ptr<SqliteDatabase>& database, std::string name, bool stored, std::string sql)
        : EngineObject(database->Errors()), Owner(database), NameValue(std::move(name)), IsStored(stored),
          SqlValue(std::move(sql))
    {
    }

    std::string Name() const override { return NameValue; }
    // For a stored query the catalog entry is renamed under the old name first; if that raises,
    // NameValue stays as it was and later lookups still find the entry.
    void SetName(const std::string& name) override
    {
        Guarded([&] {
            CheckOpen();
            catalog::CheckName(name);
            if (IsStored)
                catalog::RenameQuery(Database()->Sql(), Database()->CatalogForChange(), NameValue, name);
            NameValue = name;
        });
    }
    std::string SQL() const override
    {
        return Guarded([&] { return Text(); });
    }
    // Non-empty SQL is translated only to check it, and the result is discarded. The check is
    // skipped for pass-through queries, whose SQL is sent to the source as written.
    void SetSQL(const std::string& sql) override
    {
        Guarded([&] {
            CheckOpen();
            if (!sql.empty() && ConnectText().empty())  // a pass-through query's SQL is its source's
                sql::TranslateStatement(sql, *Database());
            if (IsStored)
                catalog::SetQuerySql(Database()->Sql(), Database()->CatalogForChange(), NameValue, sql);
            SqlValue = sql;
        });
    }
    // A connect makes the query pass-through regardless of its text; empty text counts as a
    // select, and any other text is classified by translating it.
    int Type() const override
    {
        return Guarded([&] {
            const std::string text = Text();
            if (!ConnectText().empty())
                return static_cast<int>(dbQSQLPassThrough);
            if (text.empty())
                return static_cast<int>(dbQSelect);
            return QueryTypeOf(sql::TranslateStatement(text, *Database()).Kind);
        });
    }
    // Parameters are brought in line with the current SQL before the collection is handed out.
    Collection<Parameter>& Parameters() override
    {
        Guarded([&] { SyncParameters(); });
        return ParameterList;
    }
    // A pass-through query runs on its source and ignores options, but it refuses to run if it is
    // marked as returning records. Any other query refuses the ODBC options and resyncs its
    // parameters so the values match the current SQL.
    void Execute(int options) override
    {
        Guarded([&] {
            if (const std::string connect = ConnectText(); !connect.empty()) {
                if (ReturnsRecords())
                    Raise(errCannotExecuteSelect, "Cannot execute a select query.", "DAO.QueryDef");
                Database()->ExecutePassThrough(connect, Text());
                return;
            }
            if ((options & (dbSQLPassThrough | dbRunAsync | dbExecDirect)) != 0)
                RaiseNotSupported("ODBC options on queries that are not pass-through queries");
            SyncParameters();
            Database()->ExecuteStatement(Text(), Values());
        });
    }
    RecordsetPtr OpenRecordset(int type, int options, int lockEdits) override
    {
        return Guarded([&] {
            if (const std::string connect = ConnectText(); !connect.empty()) {
                if (!ReturnsRecords())
                    Raise(errInvalidOperation, "Invalid operation. The pass-through query returns no records.",
                          "DAO.QueryDef");
                // A pass-through query gives a snapshot of the source's rows.
                const int given = type == dbOpenForwardOnly ? dbOpenForwardOnly : dbOpenSnapshot;
                return Database()->OpenPassThrough(connect, Text(), NameValue.empty() ? Text() : NameValue, given,
                                                   options | dbSQLPassThrough, lockEdits, Max);
            }
            SyncParameters();
            // An unnamed query passes its SQL text where a name is expected.
            return Database()->OpenRecordsetOn(Text(), NameValue.empty() ? Text() : NameValue, type, options, lockEdits,
                                       Values(), Max);
        });
    }
    long MaxRecords() const override { return Max; }
    // Zero is the starting value and is accepted; a negative count raises through ValidMaxRecords.
    void SetMaxRecords(long rows) override { Guarded([&] { Max = ValidMaxRecords(rows); }); }
    int ODBCTimeout() const override { return Timeout; }
    // The timeout is stored as given, with no open check and no range check.
    void SetODBCTimeout(int seconds) override { Timeout = seconds; }
    Variant DateCreated() const override
    {
        return Guarded([&] {
            const catalog::QueryInfo* query = StoredQuery();
            return query ? Variant::Date(query->Created) : Variant::Null();
        });
    }
    Variant LastUpdated() const override
    {
        return Guarded([&] {
            const catalog::QueryInfo* query = StoredQuery();
            return query ? Variant::Date(query->Updated) : Variant::Null();
        });
    }
    // A second Close raises through CheckOpen. A stored query also asks the database to forget it.
    void Close() override
    {
        Guarded([&] {
            CheckOpen();
            Closed = true;
            if (IsStored)
                Database()->ForgetQueryDef(NameValue);
        });
    }

    std::string Connect() const override
    {
        return Guarded([&] { return ConnectText(); });
    }
    // Only an empty connect or an ODBC connect text is accepted. A stored query writes the new
    // connect together with the current returns-records flag.
    void SetConnect(const std::string& connect) override
    {
        Guarded([&] {
            CheckOpen();
            if (!connect.empty() && !SameName(ParseConnect(connect).Type, "ODBC"))
                Raise(errInvalidOperation,
                      "Invalid operation. The Connect of a pass-through query is an ODBC connect text (\"ODBC;...\").",
                      "DAO.QueryDef");
            if (IsStored)
                catalog::SetQueryConnect(Database()->Sql(), Database()->CatalogForChange(), NameValue, connect,
                                         ReturnsValue);
            ConnectValue = connect;
        });
    }
    // Only a stored query with a connect takes the flag from the catalog; every other query
    // reports the in-memory flag, which starts as true.
    bool ReturnsRecords() const override
    {
        return Guarded([&] {
            const catalog::QueryInfo* query = StoredQuery();
            return query && !query->Connect.empty() ? query->ReturnsRecords : ReturnsValue;
        });
    }
    // The catalog keeps the flag only beside a connect, so a stored query without one changes only
    // the in-memory flag.
    void SetReturnsRecords(bool value) override
    {
        Guarded([&] {
            CheckOpen();
            if (IsStored && !ConnectText().empty())
                catalog::SetQueryConnect(Database()->Sql(), Database()->CatalogForChange(), NameValue, ConnectText(),
                                         value);
            ReturnsValue = value;
        });
    }

    void MakeStored() { IsStored = true; }
    bool Stored() const { return IsStored; }
    // What a temporary query carries into the file when it is stored.
    const std::string& PendingConnect() const { return ConnectValue; }
    bool PendingReturnsRecords() const { return ReturnsValue; }

private:
    // Checks both this object's own Closed flag and the database it came from.
    void CheckOpen() const
    {
        if (Closed)
            RaiseClosed();
        Database()->CheckOpen();
    }
    // Returns null for a temporary query. A stored query whose name is no longer in the catalog
    // raises as closed.
    const catalog::QueryInfo* StoredQuery() const
    {
        CheckOpen();
        if (!IsStored)
            return nullptr;
        const catalog::QueryInfo* query = Database()->Catalog().FindQuery(NameValue);
        if (!query)
            RaiseClosed();
        return query;
    }
    std::string Text() const
    {
        CheckOpen();
        // A stored query ignores SqlValue and reads the SQL from the catalog on each call.
        return IsStored ? StoredQuery()->Sql : SqlValue;
    }
    std::string ConnectText() const
    {
        CheckOpen();
        return IsStored ? StoredQuery()->Connect : ConnectValue;
    }
    void SyncParameters()
    {
        // The translated text acts as a cache key. A pass-through query uses empty text and so has
        // no parameters. A list that is empty is rebuilt each time, so a query with no parameters
        // is translated on every call.
        const std::string text = ConnectText().empty() ? Text() : std::string();
        if (text == ParametersOf && !ParameterList.Items.empty())
            return;
        std::vector<sql::DeclaredParameter> declared;
        if (!text.empty())
            declared = sql::TranslateStatement(text, *Database()).Parameters;
        // Values already given are carried over, by name, into the new parameter list.
        ParameterList.Items = RenewParameters(ParameterList.Items, declared, State);
        ParametersOf = text;
    }
    // Values follow the order of the parameter list, which is the order translation declared them.
    std::vector<Variant> Values() const { return ParameterValues(ParameterList.Items); }

    std::shared_ptr<SqliteDatabase> Database() const
    {
        std::shared_ptr<SqliteDatabase> database = Owner.lock();
        if (!database)
            RaiseClosed();
        return database;
    }

    std::weak_ptr<SqliteDatabase> Owner;
    std::string NameValue;
    bool IsStored;
    std::string SqlValue;
    std::string ConnectValue;
    bool ReturnsValue = true;
    long Max = 0;
    // Default timeout in seconds.
    int Timeout = 60;
    bool Closed = false;
    ListCollection<Parameter> ParameterList;
    std::string ParametersOf;
};

} // namespace

// Makes an unbound definition (id 0) and fills its fields directly rather than through the
// setters, so no setter checks apply; only the name is checked, and only if given.
TableDefPtr MakeNewTableDef(std::shared_ptr<SqliteDatabase> database, const std::string& name, int attributes,
                            const std::string& sourceTableName, const std::string& connect)
{
    CheckNameIfGiven(name);
    auto tableDef = std::make_shared<SqliteTableDef>(std::move(database), 0);
    tableDef->NameValue = name;
    tableDef->AttributesValue = attributes;
    tableDef->SourceValue = sourceTableName;
    tableDef->ConnectValue = connect;
    return tableDef;
}

// Wraps a table already in the catalog; every read goes to the catalog by this id.
TableDefPtr MakeStoredTableDef(std::shared_ptr<SqliteDatabase> database, int tableId)
{
    return std::make_shared<SqliteTableDef>(std::move(database), tableId);
}

// Turns a new table definition into the catalog entry to create. It must come from the same
// database and must not be stored yet. Linked or attached tables carry only their header, so
// pending fields and indexes are left out. Columns get ids 1 to n in append order, and indexes are
// described against this in-memory table: with fields A and B, an index on B refers to column id
// 2.
catalog::TableInfo DescribeNewTableDef(const TableDefPtr& tableDef, const SqliteDatabase& database)
{
    auto impl = std::dynamic_pointer_cast<SqliteTableDef>(tableDef);
    if (!impl || impl->Db.get() != &database)
        InvalidOperation(TableDefSource);
    if (impl->IsBound())
        AlreadyInCollection();
    catalog::TableInfo table;
    table.Name = impl->NameValue;
    table.Attributes = impl->AttributesValue;
    table.Connect = impl->ConnectValue;
    table.SourceTable = impl->SourceValue;
    if (!table.Connect.empty() || (table.Attributes & dbAttachedTable))
        return table;
    int id = 1;
    for (const auto& field : impl->NewFields) {
        catalog::ColumnDef column = field->Pending();
        column.Id = id++;
        for (const auto& property : field->PendingProperties())
            column.Properties.push_back(property->Def());
        table.Columns.push_back(std::move(column));
    }
    for (const auto& index : impl->NewIndexes)
        table.Indexes.push_back(index->Describe(table));
    return table;
}

// Relies on DescribeNewTableDef having checked the type already, hence the static cast. Binding
// assumes the catalog gave columns and indexes ids 1 to n in the same order as they were
// described. Clearing the lists afterwards makes both collections read the catalog from now on.
void BindTableDef(const TableDefPtr& tableDef, int tableId)
{
    auto impl = std::static_pointer_cast<SqliteTableDef>(tableDef);
    impl->TableId = tableId;
    for (std::size_t i = 0; i < impl->NewFields.size(); ++i)
        impl->NewFields[i]->BindColumn(tableId, static_cast<int>(i) + 1);
    for (std::size_t i = 0; i < impl->NewIndexes.size(); ++i)
        impl->NewIndexes[i]->Bind(tableId, static_cast<int>(i) + 1);
    impl->NewFields.clear();
    impl->NewIndexes.clear();
}

// Makes a new object for each declared parameter. An old value is carried over when the names
// match and the old value is not empty; SetValue checks it again against the new type, so a value
// that no longer converts raises. If several old parameters match, the last one wins.
std::vector<ParameterPtr> RenewParameters(const std::vector<ParameterPtr>& old,
                                          const std::vector<sql::DeclaredParameter>& declared,
                                          const std::shared_ptr<ErrorState>& state)
{
    std::vector<ParameterPtr> fresh;
    for (const sql::DeclaredParameter& parameter : declared) {
        auto made = std::make_shared<SqliteParameter>(state, parameter);
        for (const auto& previous : old)
            if (SameName(previous->Name(), parameter.Name) && !previous->Value().IsEmpty())
                made->SetValue(previous->Value());
        fresh.push_back(made);
    }
    return fresh;
}

std::vector<Variant> ParameterValues(const std::vector<ParameterPtr>& parameters)
{
    std::vector<Variant> values;
    for (const auto& parameter : parameters)
        values.push_back(parameter->Value());
    return values;
}

// Zero is accepted; only a negative count raises.
long ValidMaxRecords(long rows)
{
    if (rows < 0)
        Raise(errInvalidArgument, "Invalid argument.", "DAO.QueryDef");
    return rows;
}

// Every kind not listed here, including any added later, is reported as a data-definition query.
int QueryTypeOf(sql::StatementKind kind)
{
    switch (kind) {
    case sql::StatementKind::Select: return dbQSelect;
    case sql::StatementKind::SelectInto: return dbQMakeTable;
    case sql::StatementKind::Insert: return dbQAppend;
    case sql::StatementKind::Update: return dbQUpdate;
    case sql::StatementKind::Delete: return dbQDelete;
    case sql::StatementKind::Crosstab: return dbQCrosstab;
    default: return dbQDDL;
    }
}

// The SQL is left empty because a stored query reads it from the catalog by name.
QueryDefPtr MakeStoredQueryDef(std::shared_ptr<SqliteDatabase> database, const std::string& name)
{
    return std::make_shared<SqliteQueryDef>(database, name, true, "");
}

// The SQL is translated once here so that a statement that cannot be translated is refused when
// the query definition is made.
QueryDefPtr MakeTemporaryQueryDef(std::shared_ptr<SqliteDatabase> database, const std::string& name,
                                  const std::string& sql)
{
    CheckNameIfGiven(name);
    if (!sql.empty())
        sql::TranslateStatement(sql, *database);
    return std::make_shared<SqliteQueryDef>(database, name, false, sql);
}

// Writes the name and SQL first, then the connect only if one is set, and only then marks the
// query as stored. SQL() is read while the query is still temporary, so it returns the in-memory
// text. Once stored, every read goes through the catalog by name.
void StoreQueryDef(const QueryDefPtr& queryDef, SqliteDatabase& database)
{
    auto impl = std::dynamic_pointer_cast<SqliteQueryDef>(queryDef);
    if (!impl)
        InvalidOperation("DAO.QueryDef");
    if (impl->Stored())
        AlreadyInCollection();
    const std::string name = impl->Name();
    catalog::StoreQuery(database.Sql(), database.CatalogForChange(), name, impl->SQL());
    if (!impl->PendingConnect().empty())
        catalog::SetQueryConnect(database.Sql(), database.CatalogForChange(), name, impl->PendingConnect(),
                                 impl->PendingReturnsRecords());
    impl->MakeStored();
    database.RememberQueryDef(queryDef);
}

} // namespace jet::impl
