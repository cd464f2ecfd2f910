// The engine's objects, whichever backend serves them: the errors an engine
// keeps, the guard every member runs in, and the collections and properties
// the objects hand out.
#pragma once

#include "platform/jet/Jet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jet::impl {

// The errors of the last failing call of an engine, shared by every object
// under that engine.
struct ErrorState {
    std::vector<ErrorPtr> Errors;
    void Record(const EngineError& error);
};

// The engine's error for a failure from outside the engine: a file system
// call that failed (a path too long, a folder that is not there, no room)
// gets the number of that kind of failure, anything else 3000.
EngineError ForeignError(const std::exception& error);

// A failure a data source reported (an ODBC driver's): the source's own
// messages come before the engine's error in the engine's Errors.
class SourceError : public EngineError {
public:
    using EngineError::EngineError;
    virtual std::vector<EngineError> SourceRecords() const = 0;
};

// Runs a member's body; an EngineError (or a variant conversion failure,
// which becomes 3421, or another failure, see ForeignError) is kept in the
// engine's Errors and raised on: no error of another kind leaves the engine.
class EngineObject {
public:
    explicit EngineObject(std::shared_ptr<ErrorState> state) : State(std::move(state)) {}

    template <class F>
    decltype(auto) Guarded(F&& body) const
    {
        try {
            return body();
        } catch (const EngineError& error) {
            State->Record(error);
            throw;
        } catch (const EVariantError& error) {
            const EngineError converted(errTypeConversion, std::string("Data type conversion error. (")
                                                               + error.what() + ")");
            State->Record(converted);
            throw converted;
        } catch (const std::exception& error) {
            const EngineError converted = ForeignError(error);
            State->Record(converted);
            throw converted;
        }
    }

    const std::shared_ptr<ErrorState>& Errors() const { return State; }

protected:
    std::shared_ptr<ErrorState> State;
};

[[noreturn]] void Raise(int number, const std::string& description, const std::string& source = "DAO.DBEngine");
[[noreturn]] void RaiseClosed();
[[noreturn]] void RaiseNotSupported(const std::string& what);

// A collection over a vector of objects kept by its owner.
template <class T>
class ListCollection : public Collection<T> {
public:
    std::vector<std::shared_ptr<T>> Items;

    int Count() const override { return static_cast<int>(Items.size()); }
    std::shared_ptr<T> Item(int index) const override
    {
        if (index < 0 || index >= Count())
            Raise(errItemNotFound, "Item not found in this collection.");
        return Items[static_cast<std::size_t>(index)];
    }
    using Collection<T>::Item;
};

// A read-only property with a fixed value.
class ValueProperty : public Property {
public:
    ValueProperty(std::string name, int type, Variant value)
        : PropertyName(std::move(name)), PropertyType(type), PropertyValue(std::move(value))
    {
    }
    std::string Name() const override { return PropertyName; }
    int Type() const override { return PropertyType; }
    Variant Value() const override { return PropertyValue; }
    void SetValue(const Variant&) override { Raise(errInvalidOperation, "Invalid operation."); }

private:
    std::string PropertyName;
    int PropertyType;
    Variant PropertyValue;
};

// A collection whose items are computed when asked for (properties, the
// recordsets still open).
template <class T>
class ComputedCollection : public Collection<T> {
public:
    using Source = std::function<std::vector<std::shared_ptr<T>>()>;
    explicit ComputedCollection(Source source) : Compute(std::move(source)) {}
    int Count() const override { return static_cast<int>(Compute().size()); }
    std::shared_ptr<T> Item(int index) const override
    {
        const std::vector<std::shared_ptr<T>> items = Compute();
        if (index < 0 || index >= static_cast<int>(items.size()))
            Raise(errItemNotFound, "Item not found in this collection.");
        return items[static_cast<std::size_t>(index)];
    }
    using Collection<T>::Item;

private:
    Source Compute;
};
using ComputedProperties = ComputedCollection<Property>;

} // namespace jet::impl
