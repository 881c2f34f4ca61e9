//
#!
throw 1
