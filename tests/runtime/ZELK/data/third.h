/* Leaves two marks when run: a global and traced text. */
global ran_third = 3;
trace "third ";
