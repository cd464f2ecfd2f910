#pragma once

#include "platform/db/TFieldDefs.h"
#include "platform/jet/Variant.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

class TDataSet;

// A field of an open dataset: reads and writes the value of its column in the
// current record. Fields live from the open of their dataset to its close.
class TField {
public:
    TField(TDataSet& dataSet, const TFieldDef& definition, int fieldNo);
    // A field declared before the dataset opens (TDataSet::AddField).
    TField(TDataSet& dataSet, std::string name, TFieldType dataType, TFieldKind kind, int size);

    TDataSet& DataSet() const { return Owner; }
    const std::string& FieldName() const { return Name; }
    TFieldType DataType() const { return Type; }
    int Size() const { return Width; }
    bool Required() const { return IsRequired; }
    // A required field must hold a value when its record is posted.
    void SetRequired(bool value) { IsRequired = value; }
    // 1-based position in the dataset's field definitions; 0 for a
    // calculated or lookup field.
    int FieldNo() const { return Number; }
    TFieldKind FieldKind() const { return Kind; }
    // A calculated or lookup field: its value lives in the calculated-field
    // area of the record buffer.
    bool IsCalculated() const { return Kind == fkCalculated || Kind == fkLookup; }
    int Precision() const { return FieldPrecision; }
    void SetPrecision(int value) { FieldPrecision = value; }

    // Presentation, kept with the field for the dataset's callers.
    bool ReadOnly() const { return IsReadOnly; }
    void SetReadOnly(bool value) { IsReadOnly = value; }
    bool Visible() const { return IsVisible; }
    void SetVisible(bool value) { IsVisible = value; }
    const std::string& DisplayLabel() const { return Label; }
    void SetDisplayLabel(const std::string& value) { Label = value; }
    // The display label, or the name when there is none.
    const std::string& DisplayName() const { return Label.empty() ? Name : Label; }
    const std::string& EditMask() const { return Mask; }
    void SetEditMask(const std::string& value) { Mask = value; }
    int DisplayWidth() const { return Width > 0 && DisplayColumns == 0 ? Width : DisplayColumns; }
    void SetDisplayWidth(int value) { DisplayColumns = value; }
    // The default a new record starts with, as an SQL expression.
    const std::string& DefaultExpression() const { return DefaultText; }
    void SetDefaultExpression(const std::string& value) { DefaultText = value; }
    // The characters a typed text may hold; empty for any.
    const std::string& ValidChars() const { return Valid; }
    void SetValidChars(const std::string& value) { Valid = value; }
    // The text shown for the value (displayText) or edited; replaces AsString
    // in DisplayText and Text when set.
    std::function<void(TField& field, std::string& text, bool displayText)> OnGetText;
    // Stores a typed text; replaces SetAsString in SetText when set.
    std::function<void(TField& field, const std::string& text)> OnSetText;
    // Checks a value written to the field before the dataset keeps it: the
    // handler reads the new value through the field and raises to refuse
    // it, which leaves the old value in place. The table component calls it
    // for its data fields.
    std::function<void(TField& field)> OnValidate;
    std::string DisplayText();
    std::string Text();
    void SetText(const std::string& text);

    // The value as text; "" for a null value or when there is no current record.
    std::string AsString() const;
    // Only in edit or insert state. A string field keeps what the dataset's
    // FitString leaves of a longer text (by default Size characters).
    void SetAsString(const std::string& value);
    // What SetAsString would keep of `value`.
    std::string FitText(const std::string& value) const;
    bool IsNull() const;
    // Sets the null value.
    void Clear();

    // The value as a variant of the field's type: Null for a null value,
    // integers, numbers (currency as currency), Booleans, automation dates,
    // byte arrays for bytes and blobs, texts for the rest.
    jet::Variant Value() const;
    // Stores a variant, converted to the field's type; Empty and Null store
    // the null value. A value that does not convert raises the variant's or
    // the field's conversion error.
    void SetValue(const jet::Variant& value);

    // A lookup field shows LookupResultField of the record of LookupDataSet
    // whose LookupKeyFields hold the values of this dataset's KeyFields
    // (field names separated by ";"). With LookupCache the pairs are read
    // into the lookup list when the dataset opens (and again by
    // RefreshLookupList) instead of searched for each record.
    TDataSet* LookupDataSet = nullptr;
    std::string KeyFields;
    std::string LookupKeyFields;
    std::string LookupResultField;
    bool LookupCache = false;
    // Reads the key and result values of every record of LookupDataSet.
    void RefreshLookupList();

    // Typed values (only in edit or insert state for the setters). Fields of
    // the matching type exchange the native value with the dataset; others
    // convert through the text (platform::EConvertError when it does not
    // read as one). Null reads as 0, false or day 0.
    int AsInteger() const;
    void SetAsInteger(int value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    // An automation date (platform::TDateTime).
    double AsDateTime() const;
    void SetAsDateTime(double value);

    // Blob fields (memos, binary blobs and the other blob types) read their
    // value through the dataset's blob stream (TDataSet::CreateBlobStream)
    // when the dataset offers one, else as their text; so do AsString and
    // SaveToStream. LoadFromStream writes through the stream the same way
    // (only in edit or insert state). SaveToFile writes through a temporary
    // file beside the target.
    bool IsBlob() const
    {
        return Type == ftBlob || Type == ftMemo || Type == ftGraphic || Type == ftFmtMemo || Type == ftParadoxOle
            || Type == ftDBaseOle || Type == ftTypedBinary;
    }
    void LoadFromStream(std::istream& stream);
    void SaveToStream(std::ostream& stream) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    friend class TDataSet;

    void CheckEditing() const;
    // The lookup list's key for key values, or nothing for a Null among them.
    static bool LookupListKey(const jet::Variant& keyValues, std::vector<std::string>& key);

    TDataSet& Owner;
    std::string Name;
    TFieldType Type;
    int Width;
    bool IsRequired;
    int Number;
    TFieldKind Kind = fkData;
    // Declared with AddField rather than made from a definition at open.
    bool Persistent = false;
    // Slot in the calculated-field area of a calculated or lookup field.
    std::size_t CalcSlot = 0;
    std::map<std::vector<std::string>, jet::Variant> LookupList;
    int FieldPrecision = 0;
    bool IsReadOnly = false;
    bool IsVisible = true;
    std::string Label;
    std::string Mask;
    int DisplayColumns = 0;
    std::string DefaultText;
    std::string Valid;
};
