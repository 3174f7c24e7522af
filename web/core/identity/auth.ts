// The page's auth service over the one backend client.
import { supabase } from "../backend/client";
import { settings } from "../config";
import { detectPlatform } from "../platform/detect";
import { createAuthService } from "./auth-service";
import { authRedirectOrigin } from "./redirect-origin";

function browserStores(): Storage[] {
  const stores: Storage[] = [];
  try {
    stores.push(localStorage, sessionStorage);
  } catch {
    // No web storage: nothing to clear.
  }
  return stores;
}

export const authService = createAuthService({
  client: supabase,
  redirectOrigin: () => authRedirectOrigin(detectPlatform(), window.location.origin, settings.webOrigin),
  sessionStores: browserStores,
});

export const {
  authSignUp,
  authSignIn,
  authSignInOAuth,
  authReset,
  authUpdatePassword,
  authUpdateName,
  authUpdateMetadata,
  authUserMetadata,
  authCurrentUser,
  authSignOut,
  onAuthChange,
  onPasswordRecovery,
} = authService;
