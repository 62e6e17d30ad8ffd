#pragma once
// The base of every joint constraint. A constraint is a unit bound to one
// animated model and hooked onto one of its joints; after the model has
// posed the joint it runs the constraint's apply, which corrects the
// joint's world matrix. All constraints of one joint form a doubly linked
// list in ascending priority (at most 32); the joint record points at the
// embedded hook (cConstraint) of the first of them, and that hook runs the
// whole list.
//
// Also here: the matrix operations the constraint classes share (the base
// pose of a joint, orthonormal frames from two directions).
//
// Threads: move runs where the unit manager moves the constraint's line;
// apply runs on the thread that updates the owning model. Attach, detach,
// sort and the apply of one model must not run at the same time; the
// caller arranges that. Nothing here takes a lock or allocates.

#include "engine/model/uModel.h"
#include "engine/scene/cUnit.h"

class cResource;

class uConstraint : public cUnit {
    VX_DTI_DECLARE(uConstraint)

public:
    static constexpr u32 kMaxJointConstraints = 32;
    static constexpr u32 kNoJoint = 255;

    // The joint hook: the joint record's constraint points at the hook of
    // the first constraint of its list. A hook made on its own has no
    // owner and answers 0 and null.
    class cConstraint : public uModel::Constraint {
        VX_DTI_DECLARE(cConstraint)

    public:
        cConstraint() = default;
        explicit cConstraint(uConstraint* owner) : mpParent(owner) {}
        void registerProperties(VxPropertyList* list) override;

        // Runs apply of the owner and of every later member of its list.
        void applyConstraints(uModel::Joint* joint, uModel* model);
        bool hasDepend() const;
        u32 getDependJointNum() const;
        uModel::Joint* getDependJoint(u32 index) const;
        uConstraint* getConstraint() const { return mpParent; }
        cConstraint* getNext() const;
        cConstraint* getPrev() const;

        // ---- The model's view ----
        void apply(uModel::Joint* joint, uModel* model) override { applyConstraints(joint, model); }
        // A constraint that reads no other joint reports none.
        u32 getTargetNum() const override { return hasDepend() ? getDependJointNum() : 0; }
        uModel::Joint* getTarget(u32 index) const override { return getDependJoint(index); }
        // Each member of the list from the owner on reports its own joints.
        u32 getSubConstraintNum() const override;
        const uModel::Constraint* getSubConstraint(u32 index) const override;

        uConstraint* mpParent = nullptr;
    };

    uConstraint();
    // Leaves the joint's list when still bound to a model (a deleted
    // constraint must not stay hooked onto a live joint).
    ~uConstraint() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    // The blend step; a model that is no longer new or active is dropped.
    void move() override;
    void movePassB() override {}
    void movePassC() override {}
    void draw(cDraw*) override {}
    void shiftOrigin(const VxVector4&, const VxVector4&) override {}
    // Unless the unit is fixed: dying, then remove.
    void kill() override;

    // ---- The constraint's operations ----
    virtual void setEnable(bool enable) { mEnable = enable; }
    // Whether apply reads joints other than its own (which the model then
    // calculates first); the base reads none. Unless overridden, whether
    // getDependJointNum reports any.
    virtual bool hasDepend() const { return getDependJointNum() != 0; }
    // How many such joints there are, and the one an argument (0 to the
    // count - 1) names; 0 and null in the base.
    virtual u32 getDependJointNum() const { return 0; }
    virtual uModel::Joint* getDependJoint(u32) const { return nullptr; }
    // Stores the priority and re-sorts the joint's list.
    virtual void setPriority(u32 priority);
    virtual void apply(uModel::Joint* joint, uModel* model) = 0;
    // (Re)attaches to the configured joint.
    virtual void update() {}
    // Leaves the joint.
    virtual void remove() {}
    // The base part takes priority and identifier from a constraint
    // resource; it does not re-sort.
    virtual void setResource(cResource* resource);
    virtual cResource* getResource() const = 0;
    uModel* getModel() const { return mpModel; }
    // Leaves the old model's joint first.
    virtual void setModel(uModel* model);
    // setModel, then update.
    virtual void bindModel(uModel* model);
    virtual void setJoints(uModel::Joint* const* joints, u32 count);

    // ---- The joint list ----
    bool detachJoint();
    bool detachJointNo(uModel*, u32) { return detachJoint(); }
    bool attachJoint(uModel::Joint* joint);
    bool attachJointNo(uModel* model, u32 jointNo);
    void sortByPriority();
    // Numbers above 255 are refused; with no model any other is accepted.
    static bool isJointNoValid(const uModel* model, u32 jointNo);

    // ---- Shared matrix operations ----
    // The joint's base pose relative to its parent, from the model
    // resource; the identity without a model or resource.
    static VxMatrix* getBaseLocalMatrix(VxMatrix* out, const uModel* model, u32 jointNo);
    // The base pose under the parent's current world matrix.
    VxMatrix* getBaseWorldMatrix(VxMatrix* out, uModel* model, u32 jointNo) const;
    // An orthonormal frame: the primary code's axis along primaryDir, the
    // secondary code's axis leaning towards secondaryDir (codes: bits 0-1
    // axis 1 X, 2 Y, 3 Z; bit 2 the direction negated). Equal axes or no
    // primary axis leave out unchanged.
    static void makeAxisMatrix(VxMatrix* out, u32 primaryAxis, u32 secondaryAxis, const VxVector4& primaryDir,
                               const VxVector4& secondaryDir, const VxVector4& position);
    static void makeAxisMatrixXY(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos);
    static void makeAxisMatrixXZ(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos);
    static void makeAxisMatrixYX(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos);
    static void makeAxisMatrixYZ(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos);
    static void makeAxisMatrixZX(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos);
    static void makeAxisMatrixZY(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos);

    // The parent's world matrix (the model's own for a root joint).
    static const VxMatrix& parentWorld(uModel::Joint* joint, uModel* model);

    // The "resource" property of the constraint classes.
    cResource* getResourceProperty() const { return getResource(); }
    void setResourceProperty(cResource* const* resource) { setResource(resource ? *resource : nullptr); }

    cConstraint mJointHook{this};
    uConstraint* mpPrevCns = nullptr;
    uConstraint* mpNextCns = nullptr;
    uModel::Joint* mpParentJnt = nullptr;
    f32 mBlendWeight = 1.0f;
    u32 mID = 0;
    s32 mCnsIndex = -1;
    u32 mPriority = 1000;
    uModel* mpModel = nullptr;
    f32 mBlendSpeed = 0.02f;
    f32 mBlend = 1.0f;
    bool mBlendImmediate = false;
    bool mEnable = true;

protected:
    // Shared by the resource setters: null releases and clears the held
    // resource; a resource of another class is ignored; the same one again
    // changes nothing. True when `held` took a new resource (one reference
    // added, the old one released, priority and id copied).
    bool takeResource(cResource** held, cResource* resource, const VxDTI* kind);
    static void releaseResource(cResource** held);

private:
    u32 getPriorityProperty() const { return mPriority; }
    void setPriorityProperty(u32 p) { setPriority(p); }
    void updateEvent() { update(); }
    void removeEvent() { remove(); }
};

// Whole 4x4 inverse; the identity when the determinant is exactly 0.
VxMatrix cnsInverse(const VxMatrix& m);
// The unit frame's rows of m scaled back to the lengths of the rows of ref.
void cnsKeepRowLengths(VxMatrix* m, const VxMatrix& ref);
