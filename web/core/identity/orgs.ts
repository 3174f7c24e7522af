// The page's organisations service over the one backend client.
import { supabase } from "../backend/client";
import { createOrgsService } from "./orgs-service";

export const orgsService = createOrgsService(supabase);

export const {
  listMyOrgs,
  createOrg,
  listOrgMembers,
  removeOrgMember,
  listOrgInvitations,
  createOrgInvitation,
  revokeOrgInvitation,
  acceptOrgInvitation,
  listProjectsWithOrg,
  orgMemberIdentities,
  moveProjectToOrg,
} = orgsService;
