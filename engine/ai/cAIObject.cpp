#include "engine/ai/cAIObject.h"

VX_DTI_DEFINE(cAIObject, VxObject, 0);
VX_DTI_DEFINE(cAIResource, VxObject, 0);
VX_DTI_DEFINE(cAITaskJobPrim, cAIObject, 0);
VX_DTI_DEFINE(cAITaskJobPrimList, cAIObject, 0);

cAITaskJobPrimList::~cAITaskJobPrimList() {
    for (cAITaskJobPrim* p = mpFirst; p;) {
        cAITaskJobPrim* next = p->mpNext;
        delete p;
        p = next;
    }
}

void cAITaskJobPrimList::append(cAITaskJobPrim* prim) {
    if (!prim || prim->mpNext || prim == mpLast) return;
    if (mpLast) {
        mpLast->mpNext = prim;
    } else {
        mpFirst = prim;
    }
    mpLast = prim;
}
