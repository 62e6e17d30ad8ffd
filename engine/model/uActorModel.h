#pragma once
// An animated model played with an extra position and angle offset: the
// joints are posed as if the unit stood at mPos + mOffsetPos turned by
// mOffsetAngle, while its stored place stays as it was. Up to 64 of its
// joints can be attached to joints of its parent unit, and a montage
// resource is told the montage number after every move.

#include "engine/model/uModel.h"

class cResource;

class uActorModel : public uModel {
    VX_DTI_DECLARE(uActorModel)

public:
    static constexpr u32 kConstraintNum = 64;
    static constexpr u32 kInitialMotionAttr = 0x2090;

    // A joint attachment: the joint numbered mJntNo takes the world matrix
    // of the parent unit's joint numbered mParentJntNo.
    class Constraint : public uModel::Constraint {
        VX_DTI_DECLARE(Constraint)

    public:
        Constraint() = default;
        ~Constraint() override = default;
        Constraint(const Constraint&) = delete;
        Constraint& operator=(const Constraint&) = delete;

        void registerProperties(VxPropertyList* list) override;
        void apply(Joint* joint, uModel* model) override;
        // Detaches the joint of the old number, attaches the joint of the
        // new one (when the owner has it).
        void setJointNo(u32 n);
        u32 getJointNo() const { return mJntNo; }

        uActorModel* mpOwner = nullptr;
        u32 mParentJntNo = 255;
        u32 mJntNo = 255;
    };

    // What a montage resource does with the actor after its move.
    class Montage : public cResource {
        VX_DTI_DECLARE(Montage)

    public:
        virtual void applyMontage(uActorModel* actor, u32 montageNo) = 0;
    };

    uActorModel();
    ~uActorModel() override;
    uActorModel(const uActorModel&) = delete;
    uActorModel& operator=(const uActorModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    Constraint* getConstraint(u32 i) { return i < kConstraintNum ? &mConstraint[i] : nullptr; }
    // One reference held on the montage.
    void setMontage(cResource* montage);
    cResource* getMontage() const { return mpMontage; }

    Constraint mConstraint[kConstraintNum];
    cResource* mpMontage = nullptr;
    u32 mMontageNo = 0;
    VxVector4 mOffsetPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mOffsetAngle{0.0f, 0.0f, 0.0f, 0.0f};

private:
    cResource* getMontageProperty() const { return mpMontage; }
    void setMontageProperty(cResource* const* resource) { setMontage(resource ? *resource : nullptr); }
    VxObject* getConstraintProperty(u32 n) { return getConstraint(n); }
    u32 getConstraintCount() const { return kConstraintNum; }
};
