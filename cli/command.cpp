// The yol command: runs a program file statement by statement.
