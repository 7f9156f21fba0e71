/*
 * Unregisters this callback from the proxy, if the proxy still exists.
 */
#include "net/VHttpCallback.h"

#include "net/CHttpProxy.h"

VHttpCallback::~VHttpCallback() {
    if (CHttpProxy* proxy = CHttpProxy::Existing()) proxy->UnregisterCallback(this);
}
